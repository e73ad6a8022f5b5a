// The window's change observers: after the change, in order, one at a time, never for the start.

#include "window/changeobserverchain.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace quendel {
namespace {

/// A watched value that announces its changes the way the window's models do.
class WatchedValue : public QObject {
    Q_OBJECT
public:
    int value() const { return m_value; }
    void setValue(int value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT valueChanged();
    }
Q_SIGNALS:
    void valueChanged();

private:
    int m_value = 0;
};

void finishTurn()
{
    QCoreApplication::processEvents();
}

class ChangeObserverChainTest : public ::testing::Test {
protected:
    void watch(WatchedValue &watched, const QString &name, std::function<void()> extra = {})
    {
        chain.watch<int>(&watched, &WatchedValue::valueChanged, [&watched] { return watched.value(); },
                         [this, &watched, name, extra] {
                             log << QStringLiteral("%1=%2").arg(name).arg(watched.value());
                             if (extra)
                                 extra();
                         });
    }

    ChangeObserverChain chain;
    WatchedValue first;
    WatchedValue second;
    QStringList log;
};

TEST_F(ChangeObserverChainTest, NothingRunsForTheStartValueNorForAChangeUndoneWithinOneTurn)
{
    first.setValue(5);
    watch(first, QStringLiteral("first"));
    finishTurn();
    EXPECT_TRUE(log.isEmpty());

    first.setValue(6);
    first.setValue(5);
    finishTurn();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(chain.reactionsRun(), 0);
}

TEST_F(ChangeObserverChainTest, AChangeRunsItsReactionOnceAfterTheTurnNotInsideTheSetter)
{
    watch(first, QStringLiteral("first"));
    first.setValue(1);
    first.setValue(2);
    EXPECT_TRUE(log.isEmpty()) << "ran inside the setter";
    finishTurn();
    EXPECT_EQ(log, QStringList{QStringLiteral("first=2")});
    finishTurn();
    EXPECT_EQ(log.size(), 1);
}

TEST_F(ChangeObserverChainTest, ReactionsRunInTheOrderTheyWereAddedWhateverTheOrderOfTheChanges)
{
    watch(first, QStringLiteral("first"));
    watch(second, QStringLiteral("second"));
    second.setValue(1);
    first.setValue(1);
    finishTurn();
    EXPECT_EQ(log, (QStringList{QStringLiteral("first=1"), QStringLiteral("second=1")}));
}

TEST_F(ChangeObserverChainTest, AReactionsOwnChangesAreSeenWithoutNestingOneReactionInAnother)
{
    // The first reaction changes the second value (seen in the same pass, after it returns); the
    // second reaction changes the first value back to where it was (seen in the next turn's pass).
    bool insideFirst = false;
    watch(first, QStringLiteral("first"), [&] {
        insideFirst = true;
        second.setValue(first.value() * 10);
        insideFirst = false;
    });
    watch(second, QStringLiteral("second"), [&] {
        EXPECT_FALSE(insideFirst) << "a reaction ran inside another";
        if (second.value() == 10)
            first.setValue(3);
    });
    first.setValue(1);
    finishTurn();
    EXPECT_EQ(log, (QStringList{QStringLiteral("first=1"), QStringLiteral("second=10")}));
    finishTurn();
    EXPECT_EQ(log, (QStringList{QStringLiteral("first=1"), QStringLiteral("second=10"), QStringLiteral("first=3"),
                                QStringLiteral("second=30")}));
}

} // namespace
} // namespace quendel

#include "changeobserverchain_test.moc"
