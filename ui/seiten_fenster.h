#pragma once

#include <QHash>
#include <QString>
#include <string>
#include <string_view>

#include "calc/acid.h"
#include "calc/zucker_seite.h"

class QLineEdit;
class QWidget;

namespace zarnikel {

// The edit fields of one tab page, found by object name, and the program's
// message box over the page's window.
class TSeitenFelder {
public:
    explicit TSeitenFelder(QWidget* seite);

    QLineEdit* Feld(std::string_view field) const;
    std::string Text(std::string_view field) const;
    void SetText(std::string_view field, std::string_view text);
    void ShowMessage(std::string_view text, std::string_view caption);

private:
    QWidget* seite_;
    QHash<QString, QLineEdit*> felder_;
};

// What both page accesses do alike, over the fields of one page: `Zugriff`
// is the page access that the calculations use.
template <class Zugriff>
class TFelderZugriff : public Zugriff {
public:
    explicit TFelderZugriff(QWidget* seite) : felder_(seite) {}

    std::string Text(std::string_view field) const override { return felder_.Text(field); }
    void SetText(std::string_view field, std::string_view text) override {
        felder_.SetText(field, text);
    }
    void ShowMessage(std::string_view text, std::string_view caption) override {
        felder_.ShowMessage(text, caption);
    }

protected:
    TSeitenFelder felder_;
};

// The sugar page access over the first page.
class TZuckerSeiteFenster : public TFelderZugriff<TZuckerSeite> {
public:
    using TFelderZugriff::TFelderZugriff;
    void SetFontColor(std::string_view field, FontColor color) override;
};

// The acid page access over the second page.
using TSaeureSeiteFenster = TFelderZugriff<TSaeureSeite>;

// A UTF-8 text of the core as a QString.
inline QString AusUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Text of a strain file for display: UTF-8 where the bytes are valid UTF-8
// (files written on Linux), otherwise Windows-1252 (files written on a
// German Windows system).
QString StammText(const std::string& bytes);

}  // namespace zarnikel
