#pragma once

#include <QTest>
#include <memory>

#include "ui/about.h"
#include "ui/main.h"

namespace zarnikel::testing {

// The program's two windows as the entry creates them, shown and active.
struct Windows {
    std::unique_ptr<THauptForm> haupt;
    std::unique_ptr<TAboutBox> about;

    Windows() {
        haupt = std::make_unique<THauptForm>();
        HauptForm = haupt.get();
        about = std::make_unique<TAboutBox>();
        AboutBox = about.get();
    }
    bool ShowAndActivate() {
        haupt->show();
        haupt->activateWindow();
        return QTest::qWaitForWindowActive(haupt.get());
    }
    ~Windows() {
        AboutBox = nullptr;
        HauptForm = nullptr;
        about.reset();
        haupt.reset();
    }
};

}  // namespace zarnikel::testing
