#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace quendel {

/// Runs the main window's reactions to changes of the values it watches: after a change has been
/// applied, at the end of the event-loop turn, one reaction at a time, in the order they were
/// added, and never for the value a watch started with. Direct signal connections would run one
/// reaction inside another's setter; here a value changed and changed back within one turn runs
/// nothing. A reaction that changes a value watched later in the chain is seen in the same pass;
/// one that changes an earlier value is seen in the next turn's pass.
class ChangeObserverChain : public QObject {
    Q_OBJECT
public:
    explicit ChangeObserverChain(QObject *parent = nullptr);
    ~ChangeObserverChain() override;

    /// Watches the value `read` returns, starting from its current value; `react` runs after each
    /// later change.
    template <typename Value>
    void watch(std::function<Value()> read, std::function<void()> react)
    {
        m_watches.push_back(std::make_unique<TypedWatch<Value>>(std::move(read), std::move(react)));
    }

    /// Watches a value that `sender` announces with `changed`: each emission asks for a pass.
    template <typename Value, typename Sender, typename Signal>
    void watch(const Sender *sender, Signal changed, std::function<Value()> read, std::function<void()> react)
    {
        watch<Value>(std::move(read), std::move(react));
        connect(sender, changed, this, &ChangeObserverChain::valueMayHaveChanged);
    }

    /// Something watched may have changed: a pass runs at the end of this event-loop turn (one
    /// pass however often this is called before it).
    void valueMayHaveChanged();

    /// Runs a pass now: each watch whose value differs from the last one seen takes the new value
    /// and runs its reaction.
    void runPass();

    /// The reactions run so far, for the window's diagnostics and tests.
    int reactionsRun() const { return m_reactionsRun; }

private:
    struct Watch {
        virtual ~Watch() = default;
        /// Takes the current value and tells whether it differs from the last one seen.
        virtual bool takeChange() = 0;
        virtual void react() = 0;
    };

    template <typename Value>
    struct TypedWatch : Watch {
        TypedWatch(std::function<Value()> readValue, std::function<void()> reaction)
            : read(std::move(readValue)), reactTo(std::move(reaction)), last(read())
        {
        }
        bool takeChange() override
        {
            Value current = read();
            if (current == last)
                return false;
            last = std::move(current);
            return true;
        }
        void react() override { reactTo(); }

        std::function<Value()> read;
        std::function<void()> reactTo;
        Value last;
    };

    std::vector<std::unique_ptr<Watch>> m_watches;
    bool m_passPending = false;
    bool m_inPass = false;
    int m_reactionsRun = 0;
};

} // namespace quendel
