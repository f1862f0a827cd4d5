// Test programs run with a real application object on the offscreen platform.

#include <gtest/gtest.h>

#include "platform/TsanSync.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Every event reaches its receiver through notify(), before any filter or handler looks at it:
// the place where the receiving thread takes over an event another thread posted.
class TestApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        PRAVEL_TSAN_ACQUIRE(event);
        return QApplication::notify(receiver, event);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A runtime folder of this test program's own (the programs it starts share it): the program
    // lets one copy run per user and finds it there, and test programs that ctest runs side by
    // side must not take each other for a running copy.
    QTemporaryDir runtime;
    if (runtime.isValid())
        setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
