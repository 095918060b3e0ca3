// The Qt progress windows: modeless, no cancel button, a busy bar for the wait form, gone on close.
#include "suite/runtime/Indicator.h"
#include "suite/ui/QtIndicatorBackend.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPushButton>
#include <QProgressDialog>
#include <QWidget>
#include <thread>

TEST(QtIndicator, ProgressAndWaitWindows)
{
    suite::ui::installQtIndicatorBackend();
    // A cast to a reference throws std::bad_cast when another backend is installed, so the test
    // fails here at once.
    auto& backend = dynamic_cast<suite::ui::QtIndicatorBackend&>(suite::indicatorBackend());
    QWidget parent;
    parent.show();

    const IndicatorHandle p = indicator_OpenProgress(&parent, 4, "Копирование позиций");
    QProgressDialog* dialog = backend.dialog(p);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), &parent);
    EXPECT_EQ(dialog->labelText(), "Копирование позиций");
    EXPECT_EQ(dialog->maximum(), 4);
    EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);
    indicator_Inc1(p);
    indicator_Inc1(p);
    // Two steps out of four, visible without processing events because these calls come from the
    // GUI thread.
    EXPECT_EQ(dialog->value(), 2);

    const IndicatorHandle w = indicator_OpenWait(nullptr, "Ждите...");
    ASSERT_NE(backend.dialog(w), nullptr);
    EXPECT_EQ(backend.dialog(w)->maximum(), 0);   // busy bar
    EXPECT_TRUE(backend.dialog(w)->isVisible());

    indicator_Close(p);
    indicator_Close(w);
    EXPECT_EQ(backend.dialog(p), nullptr);
    EXPECT_EQ(backend.dialog(w), nullptr);
    // Looks among the parent's children, so a window that was only hidden or forgotten by its
    // handle would still be found.
    EXPECT_EQ(parent.findChild<QProgressDialog*>(), nullptr);
    suite::setIndicatorBackend(nullptr);
}

// The GUI thread sits in join() while the worker opens and counts, so those calls must return
// without waiting for it; a blocking call would deadlock. The handle is thus valid before its
// window is looked up.
TEST(QtIndicator, CallsFromAWorkerReachTheGuiThread)
{
    suite::ui::installQtIndicatorBackend();
    auto& backend = dynamic_cast<suite::ui::QtIndicatorBackend&>(suite::indicatorBackend());
    IndicatorHandle h = 0;
    std::thread worker([&h] {
        h = indicator_OpenProgress(nullptr, 3, "Архивирование");
        indicator_Inc1(h);
    });
    worker.join();
    // Runs what the worker queued: the opening first, then the step, which gives the value 1.
    QCoreApplication::processEvents();
    ASSERT_NE(backend.dialog(h), nullptr);
    EXPECT_EQ(backend.dialog(h)->value(), 1);
    std::thread closer([h] { indicator_Close(h); });
    closer.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.dialog(h), nullptr);
    suite::setIndicatorBackend(nullptr);
}
