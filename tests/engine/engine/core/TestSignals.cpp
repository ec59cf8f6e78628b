/*
 * Puts signals and slot owners through calling order, early ends, changes made from inside a
 * running slot, copying, teardown from either end and use by several threads. The usual pattern
 * connects SignalsListener objects to a signal, emits through emitAndCollect and compares the
 * names in the shared log with the expected sequence. What a slot does in the middle of an
 * emission is set through the listener's action, so a test can disconnect, reconnect, destroy or
 * throw at an exact point. The log is declared ahead of the listeners because they keep a plain
 * pointer to it. The last tests leave the log aside and look at argument passing and at threads.
 */
#include "engine/engine/core/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using CallLog = std::vector<std::string>;

    // A slot owner that writes its name into a shared log, runs an optional action and answers
    // a chosen result.
    struct SignalsListener : SigSlot::has_slots<>
    {
        SignalsListener(std::string name, CallLog& log, int32_t result = 0)
            : name(std::move(name)), log(&log), result(result)
        {
        }

        // Logs before the action runs, so a slot that throws or destroys its owner still shows up
        // in the log. The argument is ignored.
        int32_t onEvent(int)
        {
            log->push_back(name);
            // The action may destroy this listener: nothing of it is touched afterwards.
            const int32_t answer = result;
            // Runs a copy of the action, since the action may set the member to nullptr or destroy
            // the listener while it is still executing. An empty function tests false and is
            // skipped.
            if (const auto run = action)
                run();
            return answer;
        }

        std::string name;
        // Not owned, and shared by copies of the listener; the log has to outlive them all.
        CallLog* log;
        int32_t result;
        std::function<void()> action;
    };

    struct Emitter
    {
        SigSlot::signal1<int> changed;
    };

    // Clears the log first, so the result covers exactly one emission, and returns a copy that
    // later emissions do not change.
    CallLog emitAndCollect(SigSlot::signal1<int>& signal, CallLog& log)
    {
        log.clear();
        signal.emit(0);
        return log;
    }

    // Another polymorphic base in front, so that the has_slots part does not sit at the start of
    // the object and every conversion between the two has to be right.
    struct Unrelated
    {
        virtual ~Unrelated() = default;
        int padding[3] = {};
    };

    // Inherits the name, log and result constructor. Tests pass it to connect with
    // SignalsListener::onEvent, so the pointer to the object and the pointer to its slot part
    // differ.
    struct MixedListener : Unrelated, SignalsListener
    {
        using SignalsListener::SignalsListener;
    };

    // Keeps the last value received instead of logging a name, which shows that the call landed in
    // the right object.
    struct BaseOwner : SigSlot::has_slots<>
    {
        int32_t onBase(int value)
        {
            seen = value;
            return 0;
        }
        int seen = 0;
    };

    struct DerivedOwner : BaseOwner
    {
    };
}

// Read as a signed number, 0x80000000 would be negative and come before 0; here it has to come
// after 0x7FFFFFFF. The listener connected without a priority must land behind the two at
// 0x7FFFFFFF and before 0x80000000, which pins the default to 0x7FFFFFFF.
TEST(Signals, CallsSlotsInUnsignedPriorityOrderAndEqualPrioritiesInConnectionOrder)
{
    CallLog log;
    SignalsListener last("last", log), high("0x80000000", log), ordinary1("ordinary1", log), first("first", log),
        ordinary2("ordinary2", log), ordinary3("ordinary3", log);
    SigSlot::signal1<int> signal;
    // The slots are connected in a different order from the expected one, so plain insertion order
    // can not pass.
    signal.connect(&last, &SignalsListener::onEvent, 0xFFFFFFFFu);
    signal.connect(&high, &SignalsListener::onEvent, 0x80000000u);
    signal.connect(&ordinary1, &SignalsListener::onEvent, 0x7FFFFFFFu);
    signal.connect(&first, &SignalsListener::onEvent, 0u);
    signal.connect(&ordinary2, &SignalsListener::onEvent, 0x7FFFFFFFu);
    signal.connect(&ordinary3, &SignalsListener::onEvent);

    EXPECT_EQ(emitAndCollect(signal, log),
              (CallLog{"first", "ordinary1", "ordinary2", "ordinary3", "0x80000000", "last"}));
}

// The answers 2 and -1 are there to tell a test for exactly one from a test for any nonzero value.
TEST(Signals, OnlyAnAnswerOfOneEndsTheEmission)
{
    const struct
    {
        int32_t answer;
        CallLog expected;
    } cases[] = {
        {0, {"a", "b"}},
        {1, {"a"}},
        {2, {"a", "b"}},
        {-1, {"a", "b"}},
    };
    for (const auto& test : cases)
    {
        CallLog log;
        SignalsListener a("a", log, test.answer), b("b", log);
        SigSlot::signal1<int> signal;
        // Priority 0 puts a in front of b, so a's answer decides whether b is reached.
        signal.connect(&a, &SignalsListener::onEvent, 0u);
        signal.connect(&b, &SignalsListener::onEvent, 0xFFFFFFFFu);
        EXPECT_EQ(emitAndCollect(signal, log), test.expected) << "answer " << test.answer;
    }
}

// Disconnecting goes by owner and not by single connection: one call takes away both entries.
TEST(Signals, SameSlotConnectedTwiceIsCalledTwiceAndOneDisconnectRemovesBoth)
{
    CallLog log;
    SignalsListener a("a", log);
    SigSlot::signal1<int> signal;
    EXPECT_FALSE(signal.has_connections());
    signal.connect(&a, &SignalsListener::onEvent);
    signal.connect(&a, &SignalsListener::onEvent);
    EXPECT_TRUE(signal.has_connections());
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"a", "a"}));

    signal.disconnect(&a);
    EXPECT_FALSE(signal.has_connections());
    EXPECT_TRUE(emitAndCollect(signal, log).empty());
}

// The stranger is connected, but to another signal. Disconnecting it from the wrong one must leave
// both its own connection and that of a in place.
TEST(Signals, DisconnectingAStrangerChangesNothing)
{
    CallLog log;
    SignalsListener a("a", log), stranger("stranger", log);
    SigSlot::signal1<int> signal, other;
    signal.connect(&a, &SignalsListener::onEvent);
    other.connect(&stranger, &SignalsListener::onEvent);

    signal.disconnect(&stranger);
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"a"}));
    EXPECT_EQ(emitAndCollect(other, log), (CallLog{"stranger"}));

    signal.disconnect_all();
    EXPECT_FALSE(signal.has_connections());
    EXPECT_TRUE(other.has_connections());
}

TEST(Signals, ASlotDisconnectingALaterOneKeepsItFromBeingCalled)
{
    CallLog log;
    SignalsListener a("a", log), b("b", log), c("c", log);
    SigSlot::signal1<int> signal;
    signal.connect(&a, &SignalsListener::onEvent);
    signal.connect(&b, &SignalsListener::onEvent);
    signal.connect(&c, &SignalsListener::onEvent);
    // The action stays set, so the second emission disconnects c again when it is already gone;
    // that has to be harmless.
    a.action = [&] { signal.disconnect(&c); };

    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"a", "b"}));
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"a", "b"}));
}

// In the first emission a moves itself behind b, yet the new connection does not belong to the
// running emission, giving a, b. The next one follows the new order: b, a.
TEST(Signals, ASlotReconnectingItselfIsNotCalledAgainInTheSameEmission)
{
    CallLog log;
    SignalsListener a("a", log), b("b", log);
    SigSlot::signal1<int> signal;
    signal.connect(&a, &SignalsListener::onEvent);
    signal.connect(&b, &SignalsListener::onEvent);
    a.action = [&] {
        signal.disconnect(&a);
        signal.connect(&a, &SignalsListener::onEvent);
        // Without this the second emission would reconnect a once more. Clearing the member is
        // fine here because onEvent is running its own copy.
        a.action = nullptr;
    };

    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"a", "b"}));
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"b", "a"}));
}

// The new slot gets priority 0 and so sorts in front of the one now running. It must neither be
// called late in this emission nor disturb the position reached in it.
TEST(Signals, AConnectionMadeDuringAnEmissionIsFirstCalledInTheNext)
{
    CallLog log;
    SignalsListener a("a", log), early("early", log);
    SigSlot::signal1<int> signal;
    signal.connect(&a, &SignalsListener::onEvent);
    a.action = [&] {
        signal.connect(&early, &SignalsListener::onEvent, 0u);
        // Keeps the second emission from connecting early a second time.
        a.action = nullptr;
    };

    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"a"}));
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"early", "a"}));
}

// The signal dies while its own emit is still on the stack. After a returns, emit may not touch
// its members any more, and b, though still alive, is not called.
TEST(Signals, ASlotDestroyingTheEmitterEndsTheEmission)
{
    CallLog log;
    auto emitter = std::make_unique<Emitter>();
    SignalsListener a("a", log), b("b", log);
    emitter->changed.connect(&a, &SignalsListener::onEvent);
    emitter->changed.connect(&b, &SignalsListener::onEvent);
    a.action = [&] { emitter.reset(); };

    emitter->changed.emit(7);
    EXPECT_EQ(log, (CallLog{"a"}));
    EXPECT_EQ(emitter, nullptr);

    // Both owners outlive the signal; their teardown must not reach back into it.
    a.disconnect_all();
}

// The first slot destroys an owner that has not been reached yet, then its own. The former is
// skipped, the latter finishes its call on locals alone, and the untouched last one still gets its
// turn.
TEST(Signals, SlotOwnersDestroyedDuringAnEmissionAreSkippedOrFinishTheirCall)
{
    CallLog log;
    auto self = std::make_unique<SignalsListener>("self", log);
    auto later = std::make_unique<SignalsListener>("later", log);
    SignalsListener last("last", log);
    SigSlot::signal1<int> signal;
    signal.connect(self.get(), &SignalsListener::onEvent);
    signal.connect(later.get(), &SignalsListener::onEvent);
    signal.connect(&last, &SignalsListener::onEvent);
    self->action = [&] {
        later.reset();
        // Destroys the listener whose slot is running. The closure lives on in onEvent's local
        // copy and captures the test's variables by reference, nothing of the listener.
        self.reset();
    };

    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"self", "last"}));
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"last"}));
}

// The outer emission calls a, which emits again; the inner call of a is at depth 2 and disconnects
// b. The inner emission then skips b, and the outer one must skip it too, so the log holds a twice
// and no b.
TEST(Signals, ARemovalInsideANestedEmissionHoldsForTheOuterOneToo)
{
    // While two emissions hold the same records, a record's share count no longer tells whether
    // it is still connected.
    CallLog log;
    SignalsListener a("a", log), b("b", log);
    SigSlot::signal1<int> signal;
    signal.connect(&a, &SignalsListener::onEvent);
    signal.connect(&b, &SignalsListener::onEvent);
    int depth = 0;
    a.action = [&] {
        if (++depth == 2)
            signal.disconnect(&b);
        else
            signal.emit(0);
    };

    signal.emit(0);
    EXPECT_EQ(log, (CallLog{"a", "a"}));
}

// The second signal had the owner as its single slot and must end up empty, while the first keeps
// the other listener.
TEST(Signals, DestroyingAnOwnerRemovesItFromEverySignal)
{
    CallLog log;
    auto owner = std::make_unique<SignalsListener>("owner", log);
    SignalsListener other("other", log);
    SigSlot::signal1<int> first, second;
    first.connect(owner.get(), &SignalsListener::onEvent);
    first.connect(&other, &SignalsListener::onEvent);
    second.connect(owner.get(), &SignalsListener::onEvent);

    owner.reset();
    EXPECT_EQ(emitAndCollect(first, log), (CallLog{"other"}));
    EXPECT_FALSE(second.has_connections());
}

// Both owners were connected to the signal that goes first. Their own teardown afterwards, once by
// disconnect_all and once by destructor, must not follow a pointer to it, while a still has to
// leave the surviving signal.
TEST(Signals, DestroyingASignalRemovesItFromEveryOwner)
{
    CallLog log;
    auto a = std::make_unique<SignalsListener>("a", log);
    auto b = std::make_unique<SignalsListener>("b", log);
    auto dying = std::make_unique<SigSlot::signal1<int>>();
    SigSlot::signal1<int> surviving;
    dying->connect(a.get(), &SignalsListener::onEvent);
    dying->connect(b.get(), &SignalsListener::onEvent);
    surviving.connect(a.get(), &SignalsListener::onEvent);

    dying.reset();
    a->disconnect_all();
    b.reset();
    EXPECT_FALSE(surviving.has_connections());
}

// The copy takes the priorities along: b at 1 comes before a at 5, although a was connected first.
TEST(Signals, ACopiedSignalCallsTheSameSlotsAndLivesApart)
{
    CallLog log;
    SignalsListener a("a", log);
    auto b = std::make_unique<SignalsListener>("b", log);
    SigSlot::signal1<int> source;
    source.connect(&a, &SignalsListener::onEvent, 5u);
    source.connect(b.get(), &SignalsListener::onEvent, 1u);
    auto copy = std::make_unique<SigSlot::signal1<int>>(source);
    EXPECT_EQ(emitAndCollect(*copy, log), (CallLog{"b", "a"}));

    // The owner learnt about the copy: its death leaves both signals.
    b.reset();
    EXPECT_EQ(emitAndCollect(source, log), (CallLog{"a"}));
    EXPECT_EQ(emitAndCollect(*copy, log), (CallLog{"a"}));

    // Destroying the copy must remove the copy's connections alone; a stays connected to the
    // source.
    copy.reset();
    EXPECT_EQ(emitAndCollect(source, log), (CallLog{"a"}));
}

TEST(Signals, ACopiedOwnerListensWhereTheSourceDoesBehindTheOlderConnections)
{
    CallLog log;
    auto x = std::make_unique<SignalsListener>("x", log);
    SignalsListener y("y", log), z("z", log);
    SigSlot::signal1<int> signal, other;
    signal.connect(x.get(), &SignalsListener::onEvent, 0u);
    signal.connect(&y, &SignalsListener::onEvent);
    other.connect(x.get(), &SignalsListener::onEvent);

    // Copying the owner connects the copy to both signals. At first it stands at the end of the
    // list, even though it takes over x's priority 0. The name is copied as well, so it is changed
    // to tell the two apart.
    SignalsListener copy(*x);
    copy.name = "copy";
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"x", "y", "copy"}));
    EXPECT_EQ(emitAndCollect(other, log), (CallLog{"x", "copy"}));

    // The next connection re-sorts the list and the duplicate moves to its priority.
    signal.connect(&z, &SignalsListener::onEvent, 0xFFFFFFFFu);
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"x", "copy", "y", "z"}));

    // The copy's connections are its own and remain when the original goes.
    x.reset();
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"copy", "y", "z"}));
    EXPECT_EQ(emitAndCollect(other, log), (CallLog{"copy"}));
}

TEST(Signals, OwnersWhoseSlotPartSitsInsideTheObjectConnectCopyAndLeave)
{
    CallLog log;
    SigSlot::signal1<int> signal;
    auto mixed = std::make_unique<MixedListener>("mixed", log);
    signal.connect(mixed.get(), &SignalsListener::onEvent);
    MixedListener copy(*mixed);
    copy.name = "copy";
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"mixed", "copy"}));

    // The owner has to be found by the address of its slot part, which is not the address of the
    // whole object.
    signal.disconnect(&copy);
    EXPECT_EQ(emitAndCollect(signal, log), (CallLog{"mixed"}));
    mixed.reset();
    EXPECT_FALSE(signal.has_connections());

    // A derived owner may connect a slot that its base declares.
    DerivedOwner derived;
    SigSlot::signal1<int> plain;
    plain.connect(&derived, &BaseOwner::onBase);
    plain.emit(42);
    EXPECT_EQ(derived.seen, 42);
}

// Assignment copies plain members such as the name, but neither owners nor signals trade
// connections. Had the signals done so, emitting the first would log b.
TEST(Signals, AssignmentKeepsEachObjectsOwnConnections)
{
    CallLog log;
    SignalsListener a("a", log), b("b", log);
    SigSlot::signal1<int> first, second;
    first.connect(&a, &SignalsListener::onEvent);
    second.connect(&b, &SignalsListener::onEvent);

    a = b;
    first = second;
    // The assignment made a's name "b"; setting it back lets the log tell the two listeners apart
    // again.
    a.name = "a";
    EXPECT_EQ(emitAndCollect(first, log), (CallLog{"a"}));
    EXPECT_EQ(emitAndCollect(second, log), (CallLog{"b"}));
}

namespace
{
    // Its slots mix references, const references and values, to show that parameters arrive with
    // the types the signal declares.
    struct ArgumentProbe : SigSlot::has_slots<>
    {
        int32_t addOne(int& counter, const std::string& text, std::shared_ptr<int> handle)
        {
            ++counter;
            texts.push_back(text);
            handlesSeen.push_back(handle != nullptr);
            // The parameter is passed by value, so this drops just this call's share of the
            // object.
            handle.reset();
            return 0;
        }

        int32_t none()
        {
            ++calls;
            return 0;
        }

        int32_t seven(int& a, const int& b, std::string c, std::string d, std::string e, const double& f, bool& g)
        {
            // With the test's input this is 10 + int(1 + 2 + 3 + 0.5) = 10 + 6 = 16; the cast cuts
            // off the half.
            a = b + static_cast<int>(c.size() + d.size() + e.size() + f);
            g = true;
            return 0;
        }

        std::vector<std::string> texts;
        std::vector<bool> handlesSeen;
        int calls = 0;
    };
}

TEST(Signals, ArgumentsReachEverySlotAsDeclared)
{
    ArgumentProbe first, second;
    // The int& parameter has to refer to the caller's variable in both calls, so two slots raise
    // the counter from 0 to 2.
    SigSlot::signal3<int&, const std::string&, std::shared_ptr<int>> signal;
    signal.connect(&first, &ArgumentProbe::addOne);
    signal.connect(&second, &ArgumentProbe::addOne);

    int counter = 0;
    auto handle = std::make_shared<int>(1);
    signal.emit(counter, "text", handle);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(second.texts, (std::vector<std::string>{"text"}));
    // Each call got its own copy of the handle: the first slot dropping its copy costs the
    // second nothing, and none is kept afterwards.
    EXPECT_EQ(second.handlesSeen, (std::vector<bool>{true}));
    EXPECT_EQ(handle.use_count(), 1);

    SigSlot::signal0<> bare;
    bare.connect(&first, &ArgumentProbe::none);
    bare.emit();
    EXPECT_EQ(first.calls, 1);

    SigSlot::signal7<int&, const int&, std::string, std::string, std::string, const double&, bool&> wide;
    wide.connect(&first, &ArgumentProbe::seven);
    int sum = 0;
    bool done = false;
    wide.emit(sum, 10, "a", "bb", "ccc", 0.5, done);
    EXPECT_EQ(sum, 16);
    EXPECT_TRUE(done);
}

// The log entry of a is written before its action throws; b is never reached, and the exception
// passes through emit to the caller.
TEST(Signals, AThrowingSlotEndsTheEmissionAndHoldsNoLock)
{
    CallLog log;
    SignalsListener a("a", log), b("b", log);
    SigSlot::signal1<int> signal;
    signal.connect(&a, &SignalsListener::onEvent);
    signal.connect(&b, &SignalsListener::onEvent);
    a.action = [] { throw std::runtime_error("slot failed"); };

    EXPECT_THROW(signal.emit(0), std::runtime_error);
    EXPECT_EQ(log, (CallLog{"a"}));

    // Another thread can still reach the signal and both owners.
    std::thread([&] {
        signal.disconnect(&a);
        b.disconnect_all();
    }).join();
    EXPECT_FALSE(signal.has_connections());
}

// Asserts nothing: a deadlock shows as the test's timeout, a race under the sanitizers.
TEST(Signals, SignalsAndOwnersTornDownFromBothEndsAtOnceDoNotDeadlock)
{
    constexpr int rounds = 200;
    // Eight signals times eight owners make 64 connections to take apart in each round.
    constexpr int width = 8;
    for (int round = 0; round < rounds; ++round)
    {
        CallLog unused;
        std::vector<std::unique_ptr<SigSlot::signal1<int>>> signals;
        std::vector<std::unique_ptr<SignalsListener>> owners;
        for (int index = 0; index < width; ++index)
        {
            signals.push_back(std::make_unique<SigSlot::signal1<int>>());
            owners.push_back(std::make_unique<SignalsListener>("", unused));
        }
        for (auto& signal : signals)
            for (auto& owner : owners)
                signal->connect(owner.get(), &SignalsListener::onEvent);

        // Each side copies its objects before destroying them, so copies race with teardown too.
        std::thread signalSide([&] {
            for (auto& signal : signals)
                SigSlot::signal1<int> copy(*signal);
            signals.clear();
        });
        std::thread ownerSide([&] {
            for (auto& owner : owners)
                SignalsListener copy(*owner);
            owners.clear();
        });
        // Both threads have to be joined before the vectors and the log they use leave scope;
        // destroying a joinable std::thread would also terminate the process.
        signalSide.join();
        ownerSide.join();
    }
}

namespace
{
    // The count is atomic because several threads may be inside onEvent of the same object at
    // once.
    struct Counter : SigSlot::has_slots<>
    {
        int32_t onEvent(int)
        {
            // Relaxed order is enough: the total is read after the threads are joined, and the
            // join supplies the ordering.
            calls.fetch_add(1, std::memory_order_relaxed);
            return 0;
        }
        std::atomic<int> calls{0};
    };
}

TEST(Signals, ThreadsMayConnectEmitAndDisconnectTheSameSignal)
{
    SigSlot::signal1<int> signal;
    Counter resident;
    signal.connect(&resident, &Counter::onEvent);

    // An emission on another thread may already be inside a slot when its owner disconnects, so
    // the owners stay alive until every thread is done. (Copying an owner is left out here: the
    // copy is reachable through its signals before its own constructor has run.)
    std::vector<std::vector<std::unique_ptr<Counter>>> owners(4);
    std::vector<std::thread> threads;
    for (auto& mine : owners)
        threads.emplace_back([&] {
            for (int round = 0; round < 300; ++round)
            {
                // Held by pointer, so the address given to the signal stays valid when the vector
                // grows.
                auto& visitor = *mine.emplace_back(std::make_unique<Counter>());
                signal.connect(&visitor, &Counter::onEvent);
                signal.emit(round);
                // Even rounds disconnect. Odd rounds stay connected, 150 for each thread and 600
                // in all, until their owners are destroyed below.
                if (round % 2 == 0)
                    signal.disconnect(&visitor);
            }
        });
    for (auto& thread : threads)
        thread.join();
    owners.clear();

    // The resident is connected throughout, so each of the 4 * 300 emissions must reach it.
    EXPECT_GE(resident.calls.load(), 4 * 300);
    // The visitors left with their owners, so the resident is the last connection and the signal
    // must now be empty.
    signal.disconnect(&resident);
    EXPECT_FALSE(signal.has_connections());
}
