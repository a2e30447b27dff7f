// Program entry: the application object, the main window, then the event
// loop, which shows the main window and makes the info window (hidden).
#include <optional>

#include "ui/about.h"
#include "ui/application.h"
#include "ui/main.h"

int main(int argc, char** argv) {
    zarnikel::TZarnikelApplication application(argc, argv);
    zarnikel::BeendenBeiSignal();
    zarnikel::THauptForm hauptForm;
    zarnikel::HauptForm = &hauptForm;
    // The event loop's first work, after the main window has gone to the
    // screen, and before its first activation reads the version from it.
    std::optional<zarnikel::TAboutBox> aboutBox;
    QMetaObject::invokeMethod(
        &application,
        [&aboutBox] {
            aboutBox.emplace();
            zarnikel::AboutBox = &*aboutBox;
        },
        Qt::QueuedConnection);
    hauptForm.show();
    const int result = application.exec();
    zarnikel::AboutBox = nullptr;
    zarnikel::HauptForm = nullptr;
    return result;
}
