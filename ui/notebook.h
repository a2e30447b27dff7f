#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace zarnikel {

// Tab strip whose arrow keys wrap: left and up go to the previous page, right
// and down to the next, from the last page to the first and back.
class TNotebookTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TNotebookTabBar(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The tabbed notebook of the main window. Its pages sit 4 pixels in from the
// left, right and bottom edges and 24 pixels below the top, whatever the style.
class TTabbedNotebook : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kPageLeft = 4;
    static constexpr int kPageTop = 24;

    explicit TTabbedNotebook(QWidget* parent = nullptr);

signals:
    // The page at `index` becomes the current one and is about to be shown;
    // the previous page still shows. A page can make its controls here.
    void SeiteKommt(int index);
};

}  // namespace zarnikel
