/*
 * Exercises objects that carry components keyed by type, the name being one of them, through ids,
 * copies, assignments, loading, saving and renames. SetName passes a rename to the Name component,
 * which offers the old and new names to its listeners before the new one takes hold. Copying
 * clones the components without their listeners, while moving hands over the components with their
 * connections, and in both cases the owner pointers must end up at the receiving object.
 * RenameListener records the announcements, and the last case reads the logged lines back from the
 * console buffer.
 */
#include "engine/engine/core/Object.h"

#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/DebugOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using Engine::Name;
using Engine::NamedObject;
using Engine::Object;

namespace
{
    // Listens to renames and can refuse them by writing the old name back.
    class RenameListener : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Because newName is a reference, writing to it changes the name that SetName goes on to
        // store. The request is recorded before a refusal, so seen holds the name asked for even
        // when it was turned down.
        int32_t onRenamed(Object& object, const std::wstring& oldName, std::wstring& newName)
        {
            seen.push_back(oldName + L"->" + newName);
            lastObject = &object;
            if (refuse)
                newName = oldName;
            return 0;
        }

        void Follow(Object& object)
        {
            object.GetComponent<Name>()->name_changed.connect(this, &RenameListener::onRenamed, 0x7FFFFFFF);
        }

        std::vector<std::wstring> seen;
        // Tells which object announced the last rename, which shows after a move whether the
        // component's owner was updated.
        Object* lastObject = nullptr;
        bool refuse = false;
    };

    struct Thing
    {
        int value = 0;
    };

    // Runs the action and returns the message of the Engine::error it throws. The marker text
    // makes a missing throw show up as an ordinary mismatch, and other exception types pass
    // through.
    std::wstring CaughtMessage(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const Engine::error& caught)
        {
            return caught.message;
        }
        return L"(nothing thrown)";
    }

    // A class that does not override Clone.
    class Derived : public NamedObject
    {
    public:
        using NamedObject::NamedObject;
        int extra = 7;
    };
}

TEST(Object, IdsAreConsecutiveAndNewForCopiesAndNeverChangedByAssignment)
{
    Object first;
    Object second;
    // Holds only as long as nothing else creates an Object between the two declarations.
    EXPECT_EQ(second.GetObjectId(), first.GetObjectId() + 1);

    Object copy(first);
    EXPECT_EQ(copy.GetObjectId(), second.GetObjectId() + 1);

    const uint32_t before = copy.GetObjectId();
    copy = second;
    // The temporary uses up an id of its own, yet copy keeps the one it was constructed with.
    copy = Object(L"moved");
    EXPECT_EQ(copy.GetObjectId(), before);
}

TEST(Object, ReservedIdsAreHandedOutInOrderAndTheRestReturned)
{
    uint32_t last = 0;
    {
        // If a gets id n, this reservation covers n to n + 99. The inner run must then start at n
        // + 100 or later, and c takes n + 1 once the inner one has ended.
        const Object::IdReservation outer(100);
        const Object a;
        {
            const Object::IdReservation inner(10);
            const Object b;
            EXPECT_GT(b.GetObjectId(), a.GetObjectId() + 99) << "the inner run comes after the whole outer run";
        }
        const Object c;
        EXPECT_EQ(c.GetObjectId(), a.GetObjectId() + 1) << "the outer run goes on after the inner one ends";

        // Others keep taking ids from the counter meanwhile, never one of the reserved ones.
        std::vector<uint32_t> others;
        // A reservation serves the thread that made it, so objects created here draw on the common
        // counter. Joining at once means others can be read below without a lock.
        std::thread([&others] {
            for (int i = 0; i < 50; ++i)
                others.push_back(Object().GetObjectId());
        }).join();
        for (const uint32_t id : others)
            EXPECT_TRUE(id < a.GetObjectId() || id > a.GetObjectId() + 99) << id;
        // Ids beyond the outer run have been taken by now, so its 98 unused ones, n + 2 to n + 99,
        // cannot be given back without the counter running into ids in use.
        last = others.back();
    }
    // The outer run's rest is not the last taken any more: it stays unused.
    EXPECT_EQ(Object().GetObjectId(), last + 1);

    uint32_t handedOut = 0;
    {
        // One of the 1000 ids is used and 999 go back, so the next object gets handedOut + 1 and
        // not handedOut + 1000.
        const Object::IdReservation alone(1000);
        handedOut = Object().GetObjectId();
    }
    EXPECT_EQ(Object().GetObjectId(), handedOut + 1) << "unused ids go back when nobody took ids meanwhile";
}

TEST(Object, DefaultNameIsTheDecimalIdUnlessNamed)
{
    NamedObject unnamed;
    EXPECT_EQ(unnamed.GetName(), std::to_wstring(unnamed.GetObjectId()));

    NamedObject named(L"Stein");
    EXPECT_EQ(named.GetName(), L"Stein");

    Engine::XML::Node withName(L"ELEMENT");
    withName.AddAttribute(Engine::XML::Attribute(L"NAME", L"FromXml"));
    EXPECT_EQ(NamedObject(withName).GetName(), L"FromXml");

    const NamedObject fromNodeWithoutName{Engine::XML::Node(L"ELEMENT")};
    EXPECT_EQ(fromNodeWithoutName.GetName(), std::to_wstring(fromNodeWithoutName.GetObjectId()));

    // NamedObject falls back to its id for a name, whereas a plain Object built from a node
    // without NAME gets no Name component at all.
    EXPECT_FALSE(Object(Engine::XML::Node(L"ELEMENT")).HasComponent<Name>());
}

TEST(Object, MissingAndDoubledComponentsThrowWithTheReadableTypeName)
{
    Object plain;
    // GetName and SetName exist on every Object but depend on the Name component, so on a plain
    // one they compile and throw.
    EXPECT_EQ(CaughtMessage([&] { plain.GetName(); }), L"Component \"class Engine::Name\" not found!");
    EXPECT_EQ(CaughtMessage([&] { plain.SetName(L"x"); }), L"Component \"class Engine::Name\" not found!");

    Object named(L"first");
    std::vector<std::string> debugOutput;
    // Installed after the two throws above, so only the message from AddComponent is collected.
    // The lambda refers to a local vector and must be removed before that goes out of scope.
    Platform::SetDebugOutputObserver([&](const std::string& text) { debugOutput.push_back(text); });
    EXPECT_EQ(CaughtMessage([&] { named.AddComponent(new Name(L"second", &named)); }),
              L"Component \"class Engine::Name\" already exists!");
    Platform::SetDebugOutputObserver({});

    ASSERT_EQ(debugOutput.size(), 1u);
    EXPECT_EQ(debugOutput[0], "Component \"class Engine::Name\" already exists!");
    EXPECT_TRUE(named.HasComponent<Name>());
    // The failed add must leave the first component in place, not replace it.
    EXPECT_EQ(named.GetName(), L"first");
}

TEST(Object, ComponentsAreKeyedByTheirType)
{
    Object object;
    auto shared = std::make_shared<Thing>();
    auto* tag = object.AddComponent(new Engine::TagComponentShared<Thing>(&object, shared));

    EXPECT_EQ(object.GetComponent<Engine::TagComponentShared<Thing>>(), tag);
    EXPECT_TRUE(object.HasComponent<Engine::TagComponentShared<Thing>>());
    // The template argument is part of the key: a tag for int is another type than a tag for
    // Thing.
    EXPECT_FALSE(object.HasComponent<Engine::TagComponentShared<int>>());
    EXPECT_FALSE(object.HasComponent<Name>());
}

TEST(Object, CopiesCloneComponentsButShareTaggedObjects)
{
    NamedObject source(L"Original");
    auto shared = std::make_shared<Thing>();
    source.AddComponent(new Engine::TagComponentShared<Thing>(&source, shared));

    NamedObject copy(source);
    EXPECT_NE(copy.GetObjectId(), source.GetObjectId());
    EXPECT_EQ(copy.GetName(), L"Original");

    auto* copiedTag = copy.GetComponent<Engine::TagComponentShared<Thing>>();
    EXPECT_NE(copiedTag, source.GetComponent<Engine::TagComponentShared<Thing>>());
    // The cloned tag is a component of its own that points back to the copy, while the tagged
    // object behind it is shared and not duplicated.
    EXPECT_EQ(copiedTag->owner, &copy);
    EXPECT_EQ(copiedTag->tagged, shared);

    copy.SetName(L"Renamed");
    EXPECT_EQ(source.GetName(), L"Original");
}

TEST(Object, CloneOfAClassWithoutItsOwnCloneIsAPlainObject)
{
    Derived derived(L"Derived");
    // Clone returns a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<Object> clone(derived.Clone());
    EXPECT_EQ(clone->GetName(), L"Derived");
    EXPECT_NE(clone->GetObjectId(), derived.GetObjectId());
    // The inherited Clone builds its own class, so the components come along but the derived part,
    // here extra, does not.
    EXPECT_EQ(dynamic_cast<Derived*>(clone.get()), nullptr);
}

TEST(Name, SetNameAnnouncesChangesAndReportsRefusals)
{
    NamedObject object(L"Old");
    RenameListener listener;
    listener.Follow(object);

    // Setting the current name counts as success even though no listener is asked.
    EXPECT_TRUE(object.SetName(L"Old"));
    EXPECT_TRUE(listener.seen.empty()) << "an unchanged name announces nothing";

    EXPECT_TRUE(object.SetName(L"New"));
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0], L"Old->New");
    EXPECT_EQ(listener.lastObject, &object);

    listener.refuse = true;
    // The listener writes New back into the new name, so the name ends up unchanged and SetName
    // reports false.
    EXPECT_FALSE(object.SetName(L"Refused"));
    EXPECT_EQ(object.GetName(), L"New");
}

TEST(Object, AssignmentReplacesComponentsAndDropsListeners)
{
    NamedObject target(L"Target");
    RenameListener listener;
    listener.Follow(target);

    const NamedObject source(L"Source");
    // Copy assignment puts a clone of the source's Name in place of the target's, and the
    // connection made above goes with the replaced signal.
    target = source;
    EXPECT_EQ(target.GetName(), L"Source");
    EXPECT_EQ(target.GetComponent<Name>()->owner, &target);

    target.SetName(L"Changed");
    EXPECT_TRUE(listener.seen.empty()) << "a cloned name has no listeners";
}

TEST(Object, AssignmentLeavesExactlyTheSourcesComponentsWhicheverSideCarriesMore)
{
    struct Case
    {
        bool targetTagged;
        bool sourceTagged;
    };
    // Covers each combination of extra components: with {true, false} the target has to lose its
    // tag, with {false, true} it has to gain one, and in the other two cases both sides match.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        NamedObject target(L"A rather long target name");
        NamedObject source(L"S");
        if (c.targetTagged)
            target.AddComponent(new Engine::TagComponentShared<Thing>(&target, std::make_shared<Thing>()));
        if (c.sourceTagged)
            source.AddComponent(new Engine::TagComponentShared<Thing>(&source, std::make_shared<Thing>()));
        // Twice: the second assignment meets the name the first one left.
        for (int round = 0; round < 2; ++round)
        {
            target = source;
            EXPECT_EQ(target.GetName(), L"S") << c.targetTagged << c.sourceTagged;
            EXPECT_EQ(target.GetComponent<Name>()->owner, &target);
            EXPECT_EQ(target.HasComponent<Engine::TagComponentShared<Thing>>(), c.sourceTagged)
                << c.targetTagged << c.sourceTagged;
        }
        // Connected only after both assignments, because each of them may drop listeners the
        // target already had.
        RenameListener listener;
        listener.Follow(target);
        target.SetName(L"T");
        EXPECT_EQ(listener.seen.size(), 1u) << "the assigned name still announces renames";
        EXPECT_EQ(source.GetName(), L"S");
    }
}

TEST(Object, MoveAssignmentTakesComponentsAndTheirListeners)
{
    NamedObject source(L"Source");
    RenameListener listener;
    listener.Follow(source);

    NamedObject target(L"Target");
    const uint32_t targetId = target.GetObjectId();
    target = std::move(source);

    EXPECT_EQ(target.GetObjectId(), targetId);
    EXPECT_EQ(target.GetName(), L"Source");
    EXPECT_EQ(target.GetComponent<Name>()->owner, &target);
    // The Name component has left the source, so asking it for its name would now throw.
    EXPECT_FALSE(source.HasComponent<Name>());

    target.SetName(L"Renamed");
    ASSERT_EQ(listener.seen.size(), 1u);
    // The connection was made through source, but the announcement names target, because the move
    // updated the component's owner.
    EXPECT_EQ(listener.lastObject, &target);
}

TEST(Name, ListenerConnectedAfterALoadHearsRenamesOfElementsAndAttributes)
{
    Engine::XML::Node document;
    ASSERT_TRUE(document.Deserialize(L"<ROOT><CHILD A=\"1\"/></ROOT>", false, true));
    Engine::XML::Node* child = document.GetChild(L"CHILD", 0, true);
    ASSERT_NE(child, nullptr);
    Engine::XML::Attribute* attribute = child->GetAttribute(L"A");
    ASSERT_NE(attribute, nullptr);
    EXPECT_FALSE(child->GetComponent<Name>()->name_changed.has_connections());

    RenameListener listener;
    // Nodes and attributes are both objects with a Name component, so one listener can follow
    // either kind.
    listener.Follow(*child);
    listener.Follow(*attribute);
    EXPECT_TRUE(child->GetComponent<Name>()->name_changed.has_connections());
    EXPECT_TRUE(child->SetName(L"RENAMED"));
    EXPECT_TRUE(attribute->SetName(L"B"));
    EXPECT_EQ(listener.seen, (std::vector<std::wstring>{L"CHILD->RENAMED", L"A->B"}));

    // Ends the connection to the element only. The rename to AGAIN goes unheard, so seen stays at
    // the two entries recorded above.
    child->GetComponent<Name>()->name_changed.disconnect(&listener);
    EXPECT_FALSE(child->GetComponent<Name>()->name_changed.has_connections());
    child->SetName(L"AGAIN");
    EXPECT_EQ(listener.seen.size(), 2u);
}

TEST(Name, ListenersConnectingFromSeveralThreadsAllHearTheRename)
{
    NamedObject object(L"Shared");
    // Sized before any thread starts, because the threads keep references to the elements and
    // growing the vector would invalidate them.
    std::vector<RenameListener> listeners(8);
    std::vector<std::thread> threads;
    for (RenameListener& listener : listeners)
        threads.emplace_back([&object, &listener] { listener.Follow(object); });
    // The joins must come before the rename: a listener that is still connecting could miss it,
    // and destroying a joinable std::thread ends the program.
    for (std::thread& thread : threads)
        thread.join();

    object.SetName(L"Heard");
    for (const RenameListener& listener : listeners)
        EXPECT_EQ(listener.seen, (std::vector<std::wstring>{L"Shared->Heard"}));
}

TEST(Object, NameAddedAfterAnotherComponentIsFoundCopiedAndMoved)
{
    Object object;
    auto shared = std::make_shared<Thing>();
    // The tag goes in before the name so that lookup, copy and move are checked with Name not
    // being the first component.
    object.AddComponent(new Engine::TagComponentShared<Thing>(&object, shared));
    Engine::XML::Node node(L"OBJECT");
    node.AddAttribute(Engine::XML::Attribute(L"NAME", L"Late"));
    // The object has no Name yet, so Load adds one from the NAME attribute.
    object.Load(node);
    EXPECT_EQ(object.GetName(), L"Late");

    RenameListener listener;
    listener.Follow(object);
    Object copy(object);
    EXPECT_EQ(copy.GetName(), L"Late");
    EXPECT_EQ(copy.GetComponent<Engine::TagComponentShared<Thing>>()->tagged, shared);

    Object moved;
    moved = std::move(object);
    EXPECT_EQ(moved.GetComponent<Name>()->owner, &moved);
    EXPECT_EQ(moved.GetComponent<Engine::TagComponentShared<Thing>>()->owner, &moved);
    moved.SetName(L"Moved");
    copy.SetName(L"Copied");
    // The listener went along with the moved component, so it hears Late->Moved. The copy has a
    // cloned name without listeners, and its rename to Copied is not recorded.
    EXPECT_EQ(listener.seen, (std::vector<std::wstring>{L"Late->Moved"}));
    EXPECT_EQ(listener.lastObject, &moved);
}

TEST(Object, SelfAssignmentKeepsEverything)
{
    NamedObject object(L"Self");
    RenameListener listener;
    listener.Follow(object);
    // Kept for comparison: if either self-assignment rebuilt or dropped the components, the
    // pointer would differ or the listener would be lost.
    Name* name = object.GetComponent<Name>();

    NamedObject& alias = object;
    object = alias;
    object = std::move(alias);

    EXPECT_EQ(object.GetComponent<Name>(), name);
    EXPECT_EQ(object.GetName(), L"Self");
    object.SetName(L"Other");
    EXPECT_EQ(listener.seen.size(), 1u) << "the listener stays connected";
}

TEST(Object, SaveAndLoadTheNameAttribute)
{
    Engine::XML::Node node(L"OBJECT");
    // An object without a Name component writes no NAME attribute, not even its id.
    Object().Save(node);
    EXPECT_EQ(node.GetAttribute(L"NAME"), nullptr);

    NamedObject(L"Saved").Save(node);
    std::wstring saved;
    ASSERT_TRUE(node.GetAttributeValue(saved, L"NAME"));
    EXPECT_EQ(saved, L"Saved");

    Object unnamed;
    // Loading a node without NAME is no error and adds no Name component.
    unnamed.Load(Engine::XML::Node(L"EMPTY"));
    EXPECT_FALSE(unnamed.HasComponent<Name>());
    unnamed.Load(node);
    EXPECT_EQ(unnamed.GetName(), L"Saved");

    NamedObject named(L"Before");
    RenameListener listener;
    listener.Follow(named);
    // This object already has a name, so Load renames it from Before to Saved and the listener is
    // told.
    named.Load(node);
    EXPECT_EQ(named.GetName(), L"Saved");
    EXPECT_EQ(listener.seen.size(), 1u) << "loading renames through the name component";
}

namespace
{
    // Lets DBG lines of verbosity L3 through to the console while it lives.
    class VerboseRenameLog
    {
    public:
        // The initializers copy the current levels before the body overwrites them, so the
        // destructor can put them back.
        VerboseRenameLog()
            : reporting(Engine::Log::ReportingLevel(Engine::LogLevel::DBG)),
              console(Engine::Log::ConsoleLevel(Engine::LogLevel::DBG))
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::DBG) = Engine::LogThreshold::L3;
            Engine::Log::ConsoleLevel(Engine::LogLevel::DBG) = Engine::LogThreshold::L3;
        }
        ~VerboseRenameLog()
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::DBG) = reporting;
            Engine::Log::ConsoleLevel(Engine::LogLevel::DBG) = console;
            // Tests switch the NAME category with SetToConsole, so its entry is dropped here to
            // keep the setting from reaching later tests.
            Engine::Log::ConsoleCategories().erase(L"NAME");
        }

        // The cursor rests on the row after the last complete line, so that line is at Y - 1. At
        // row 0 nothing has been written yet and the result is empty.
        static std::wstring LastConsoleLine()
        {
            const Platform::ConsoleBufferView view =
                Platform::ReadConsoleBuffer(Engine::ConsoleWindow::Get().GetLogBuffer());
            return view.cursor.Y > 0 ? view.RowText(view.cursor.Y - 1) : std::wstring();
        }

    private:
        int reporting;
        int console;
    };

    bool EndsWith(const std::wstring& text, const std::wstring& tail)
    {
        // The size test guards the subtraction: with a text of 3 characters and a tail of 5 it
        // would wrap around, and compare would throw for a position past the end.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
}

TEST(Name, RenamesAreLoggedWhenTheNameCategoryIsOnEvenWithoutAChange)
{
    VerboseRenameLog verbose;
    NamedObject object(L"Old");
    RenameListener listener;
    listener.Follow(object);

    // The level set by verbose is not enough by itself; a line appears on the console only when
    // its category is switched on too.
    Engine::Log::SetToConsole(L"NAME", false);
    object.SetName(L"Quiet");
    EXPECT_FALSE(EndsWith(VerboseRenameLog::LastConsoleLine(), L"renamed to Quiet"));

    Engine::Log::SetToConsole(L"NAME", true);
    object.SetName(L"Loud");
    EXPECT_TRUE(EndsWith(VerboseRenameLog::LastConsoleLine(), L"Engine::Name::SetName Quiet renamed to Loud"))
        << VerboseRenameLog::LastConsoleLine();

    // Renaming to the current name announces nothing to listeners, but the log line is written all
    // the same.
    object.SetName(L"Loud");
    EXPECT_TRUE(EndsWith(VerboseRenameLog::LastConsoleLine(), L"Engine::Name::SetName Loud renamed to Loud"));

    object.SetName(L"Other");
    // Set only after the rename to Other has gone through. The listener then replaces Refused with
    // Other, and the log shows that final name on both sides.
    listener.refuse = true;
    object.SetName(L"Refused");
    EXPECT_TRUE(EndsWith(VerboseRenameLog::LastConsoleLine(), L"Engine::Name::SetName Other renamed to Other"))
        << "the line shows the name the listeners left";
}
