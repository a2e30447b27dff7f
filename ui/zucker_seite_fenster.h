#pragma once

#include <QHash>
#include <QString>
#include <string>

#include "calc/zucker_seite.h"

class QLineEdit;
class QWidget;

namespace zarnikel {

// The sugar page access over the page's edit fields, found by object name.
class TZuckerSeiteFenster : public TZuckerSeite {
public:
    explicit TZuckerSeiteFenster(QWidget* seite);

    std::string Text(std::string_view field) const override;
    void SetText(std::string_view field, std::string_view text) override;
    void SetFontColor(std::string_view field, FontColor color) override;
    void ShowMessage(std::string_view text, std::string_view caption) override;

private:
    QLineEdit* Feld(std::string_view field) const;

    QWidget* seite_;
    QHash<QString, QLineEdit*> felder_;
};

// Text of a strain file for display: UTF-8 where the bytes are valid UTF-8
// (files written on Linux), otherwise Windows-1252 (files written on a
// German Windows system).
QString StammText(const std::string& bytes);

}  // namespace zarnikel
