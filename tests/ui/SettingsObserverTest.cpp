// Settings changes reach the widgets on the Qt thread, whichever thread wrote them, and never
// after the observer is gone, even when one was already on its way.
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <string>
#include <thread>
#include <vector>

#include "support/SettingsStore.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/SettingsObserver.h"

// Qt defines `emit` as an empty macro, which would rewrite log::emit.
#pragma push_macro("emit")
#undef emit
#include "tests/support/TestSupport.h"
#pragma pop_macro("emit")

namespace tavix {
namespace {

TEST(QtSettingsObserverTest, DeliversEachChangedKeyOnTheQtThread) {
    QApplication& app = uitest::application();
    test::TempDir dir;
    SettingsStore settings(dir / "settings.json");
    QObject context;
    std::vector<std::string> keys;
    std::vector<QThread*> threads;
    QtSettingsObserver observer(settings, &context, [&](const std::string& key) {
        keys.push_back(key);
        threads.push_back(QThread::currentThread());
    });
    std::thread([&] {
        settings.setBool("first", true);
        settings.setString("second", "x");
    }).join();
    EXPECT_TRUE(keys.empty()) << "nothing runs on the writing thread";
    ASSERT_TRUE(uitest::processEventsUntil([&] { return keys.size() == 2; }));
    EXPECT_EQ(keys, (std::vector<std::string>{"first", "second"}));
    for (QThread* thread : threads) EXPECT_EQ(thread, app.thread());
}

TEST(QtSettingsObserverTest, NothingArrivesOnceTheObserverIsGone) {
    uitest::application();
    test::TempDir dir;
    SettingsStore settings(dir / "settings.json");
    QObject context;
    int calls = 0;
    auto observer = std::make_unique<QtSettingsObserver>(settings, &context,
                                                         [&](const std::string&) { ++calls; });
    settings.setBool("queued", true);  // posted, not yet delivered
    observer.reset();
    settings.setBool("after", true);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tavix
