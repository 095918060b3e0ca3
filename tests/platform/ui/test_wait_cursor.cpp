// The wait cursor guard: nested guards each take back their own entry of the override stack, a
// cursor that someone else set stays, and a guard on a worker thread leaves the cursor alone.
#include "platform/WaitCursor.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QSemaphore>
#include <QThread>

namespace {
// The shape on top of the override stack; -1 when nothing overrides the cursor.
int overrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}
} // namespace

TEST(WaitCursor, NestedGuardsShowItWhileOneLivesAndLeaveAForeignCursorInPlace)
{
    ASSERT_EQ(overrideShape(), -1);
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    {
        platform::WaitCursor outer;
        EXPECT_EQ(overrideShape(), int(Qt::WaitCursor));
        {
            platform::WaitCursor inner;
            inner.restore();   // early: only its own entry goes
            EXPECT_EQ(overrideShape(), int(Qt::WaitCursor));
        }
        EXPECT_EQ(overrideShape(), int(Qt::WaitCursor)) << "a restored guard takes nothing back at its end";
        outer.restore();
        EXPECT_EQ(overrideShape(), int(Qt::CrossCursor));
    }
    EXPECT_EQ(overrideShape(), int(Qt::CrossCursor));
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(overrideShape(), -1);
}

TEST(WaitCursor, AGuardOnAWorkerThreadLeavesTheCursorAlone)
{
    ASSERT_EQ(overrideShape(), -1);
    QSemaphore guardMade, checked;
    QThread* worker = QThread::create([&] {
        platform::WaitCursor guard;
        guardMade.release();
        checked.acquire();   // the guard lives while the GUI thread looks at its cursor
    });
    worker->start();
    ASSERT_TRUE(guardMade.tryAcquire(1, 10000));
    EXPECT_EQ(overrideShape(), -1);
    checked.release();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    EXPECT_EQ(overrideShape(), -1);
}
