#pragma once
// A shown window with scripted dialogs, and the way to its controls: by the names they carry.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <memory>

#include "fake_dialogs.h"
#include "main_window.h"

namespace kamiro::test {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test starts as after a first start: no folders remembered, every question asked.
        QSettings(QStringLiteral("kamiro"), QStringLiteral("kamiro")).clear();
        window = std::make_unique<MainWindow>(std::make_unique<FakeDialogs>(script));
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override { window.reset(); }

    template <typename W = QWidget>
    W* find(const char* name) const {
        W* widget = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QAbstractButton* button(const char* name) const { return find<QAbstractButton>(name); }
    // Clicks, and waits for the run or the batch the click started to end.
    void click(const char* name) const {
        button(name)->click();
        settle();
    }
    // Lets the changes the window follows later start, then waits for every run to end.
    void settle() const {
        QApplication::processEvents();
        while (window->runAtWork() || window->automating()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    bool enabled(const char* name) const { return find(name)->isEnabled(); }
    bool checked(const char* name) const { return button(name)->isChecked(); }
    bool shown(const char* name) const { return find(name)->isVisibleTo(window.get()); }

    DialogScript script;
    std::unique_ptr<MainWindow> window;
};

}  // namespace kamiro::test
