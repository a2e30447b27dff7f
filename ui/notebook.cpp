#include "ui/notebook.h"

#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOption>

namespace zarnikel {
namespace {

// Places the tab strip and the pages of a notebook at fixed offsets.
class NotebookStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        const QRect base = QProxyStyle::subElementRect(element, option, widget);
        if (!widget || !option) return base;
        const QRect all = option->rect;
        switch (element) {
            case SE_TabWidgetTabBar:
                return QRect(2, 0, std::min(base.width(), all.width() - 4),
                             TTabbedNotebook::kPageTop - 2);
            case SE_TabWidgetTabPane:
                return QRect(0, TTabbedNotebook::kPageTop - 3, all.width(),
                             all.height() - TTabbedNotebook::kPageTop + 3);
            case SE_TabWidgetTabContents:
                return QRect(TTabbedNotebook::kPageLeft, TTabbedNotebook::kPageTop,
                             all.width() - 2 * TTabbedNotebook::kPageLeft,
                             all.height() - TTabbedNotebook::kPageTop - TTabbedNotebook::kPageLeft);
            default:
                return base;
        }
    }
};

}  // namespace

TNotebookTabBar::TNotebookTabBar(QWidget* parent) : QTabBar(parent) {}

void TNotebookTabBar::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            QTabBar::keyPressEvent(event);
            return;
    }
    if (count() > 0) setCurrentIndex((currentIndex() + step + count()) % count());
    event->accept();
}

TTabbedNotebook::TTabbedNotebook(QWidget* parent) : QTabWidget(parent) {
    auto* reiter = new TNotebookTabBar(this);
    // Connected before setTabBar() connects the notebook's own slot, which
    // shows the page: this one runs first.
    connect(reiter, &QTabBar::currentChanged, this, &TTabbedNotebook::SeiteKommt);
    setTabBar(reiter);
    auto* style = new NotebookStyle;
    style->setParent(this);
    setStyle(style);
    tabBar()->setStyle(style);
}

}  // namespace zarnikel
