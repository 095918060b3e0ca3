// Without a GUI application (dossier-cli, most tests) the wait cursor guard does nothing.
#include "platform/WaitCursor.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

TEST(WaitCursorWithoutGui, NothingToShow)
{
    ASSERT_EQ(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    platform::WaitCursor outer;
    {
        platform::WaitCursor inner;
        inner.restore();
    }
    outer.restore();
    SUCCEED();
}
