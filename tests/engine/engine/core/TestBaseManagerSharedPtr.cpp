/*
 * Exercises a registry that stores shared objects under their names and re-files an entry when its
 * object is renamed. The registry hears of renames through the name_changed signal of the object's
 * Name component: Add connects to it, while Remove, Clear and destruction let go of it. The cases
 * therefore look at two sides, namely what Get and GetAll report, and what SetName returns or
 * whether the signal still has connections.
 */
#include "engine/engine/core/BaseManagerSharedPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Engine::BaseManagerSharedPtr;
using Engine::NamedObject;

namespace
{
    using Registry = BaseManagerSharedPtr<NamedObject>;

    std::shared_ptr<NamedObject> Make(const std::wstring& name)
    {
        return std::make_shared<NamedObject>(name);
    }

    // Takes the names from the objects, in the order GetAll yields them, so a comparison with a
    // literal vector checks order and content together.
    std::vector<std::wstring> Names(const Registry& registry)
    {
        std::vector<std::wstring> names;
        for (const auto& object : registry.GetAll())
            names.push_back(object->GetName());
        return names;
    }

    // A manager member that adds its own refusal, as the owners of such members do.
    class NoBlanks : public Engine::BaseManagerSharedPtrMember<NamedObject>
    {
    public:
        bool Add(std::shared_ptr<NamedObject> object) override
        {
            // The null test has to come first because GetName is called through the pointer; a
            // null object goes on to the base Add, which decides about it.
            if (object && object->GetName().find(L' ') != std::wstring::npos)
                return false;
            return BaseManagerSharedPtrMember::Add(std::move(object));
        }
    };
}

TEST(BaseManagerSharedPtr, RefusesEmptyAndDuplicateNames)
{
    Registry registry;
    const auto first = Make(L"Tile");
    EXPECT_FALSE(registry.Add(nullptr));
    EXPECT_TRUE(registry.Add(first));
    EXPECT_FALSE(registry.Add(first));
    EXPECT_FALSE(registry.Add(Make(L"Tile")));
    EXPECT_EQ(registry.Get(L"Tile"), first);
    EXPECT_EQ(registry.GetAll().size(), 1u);
    EXPECT_EQ(registry.Get(L"Missing"), nullptr);
}

TEST(BaseManagerSharedPtr, AnObjectWithoutANameCannotBeAdded)
{
    BaseManagerSharedPtr<Engine::Object> registry;
    // Without a Name component there is no key to read, so Add throws, and the check below makes
    // sure no partial entry is left behind.
    EXPECT_THROW(registry.Add(std::make_shared<Engine::Object>()), Engine::error);
    EXPECT_TRUE(registry.GetAll().empty());
}

TEST(BaseManagerSharedPtr, FollowsRenamesAndRefusesTakenNames)
{
    Registry registry;
    const auto b = Make(L"b");
    const auto c = Make(L"c");
    registry.Add(b);
    registry.Add(c);

    EXPECT_TRUE(b->SetName(L"d"));
    EXPECT_EQ(registry.Get(L"b"), nullptr);
    EXPECT_EQ(registry.Get(L"d"), b);
    // The renamed entry also changes its place: b stood before c, and as d it follows it.
    EXPECT_EQ(Names(registry), (std::vector<std::wstring>{L"c", L"d"}));

    // The name c is taken in the registry, so the rename fails as a whole: the object keeps d and
    // both entries stay where they were.
    EXPECT_FALSE(b->SetName(L"c"));
    EXPECT_EQ(b->GetName(), L"d");
    EXPECT_EQ(registry.Get(L"c"), c);
    EXPECT_EQ(registry.Get(L"d"), b);
}

TEST(BaseManagerSharedPtr, OrdersNamesByCodeUnit)
{
    Registry registry;
    for (const wchar_t* name : {L"apple", L"Banana", L"\u00c4rger", L"Apple"})
        registry.Add(Make(name));
    EXPECT_EQ(Names(registry), (std::vector<std::wstring>{L"Apple", L"Banana", L"apple", L"\u00c4rger"}));
    EXPECT_TRUE(Registry().GetAll().empty());
}

TEST(BaseManagerSharedPtr, RemoveTakesOnlyTheStoredObjectAndStopsFollowing)
{
    Registry registry;
    const auto stored = Make(L"Stored");
    registry.Add(stored);

    // Removal by pointer goes by identity: another object with the same name does not match the
    // entry.
    EXPECT_FALSE(registry.Remove(Make(L"Stored")));
    // Remove accepts an object or a name, so the pointer type is spelled out to pick the object
    // overload.
    EXPECT_FALSE(registry.Remove(std::shared_ptr<NamedObject>()));
    EXPECT_FALSE(registry.Remove(L"Missing"));
    EXPECT_EQ(registry.Get(L"Stored"), stored);

    EXPECT_TRUE(registry.Remove(stored));
    EXPECT_TRUE(stored->SetName(L"Elsewhere"));
    EXPECT_TRUE(registry.GetAll().empty());
    EXPECT_FALSE(stored->GetComponent<Engine::Name>()->name_changed.has_connections());

    // Added again under its new name, so that removal by name is checked for disconnecting as
    // well.
    registry.Add(stored);
    EXPECT_TRUE(registry.Remove(L"Elsewhere"));
    EXPECT_FALSE(stored->GetComponent<Engine::Name>()->name_changed.has_connections());
}

TEST(BaseManagerSharedPtr, ClearAndDestructionReleaseObjectsAndConnections)
{
    const auto kept = Make(L"Kept");
    std::weak_ptr<NamedObject> dropped;
    {
        Registry registry;
        registry.Add(kept);
        auto temporary = Make(L"Temporary");
        dropped = temporary;
        // Moving the pointer in leaves the registry as the sole owner, which is why dropped
        // expires as soon as Clear runs.
        registry.Add(std::move(temporary));

        registry.Clear();
        EXPECT_TRUE(dropped.expired());
        EXPECT_TRUE(registry.GetAll().empty());
        EXPECT_TRUE(kept->SetName(L"Free"));

        // Connected once more so that the registry's destructor, not Clear, has a connection to
        // release at the end of the block.
        registry.Add(kept);
    }
    EXPECT_FALSE(kept->GetComponent<Engine::Name>()->name_changed.has_connections());
    EXPECT_TRUE(kept->SetName(L"Again"));
}

TEST(BaseManagerSharedPtr, ACopyAssignedObjectIsNoLongerFollowed)
{
    Registry registry;
    const auto stored = Make(L"Stored");
    registry.Add(stored);

    *stored = NamedObject(L"Assigned");
    // The assignment replaced the Name component with one the registry is not connected to, so
    // neither this change of name nor the next SetName reaches it.
    EXPECT_EQ(registry.Get(L"Stored"), stored) << "the entry stays under its old key";
    EXPECT_TRUE(stored->SetName(L"Moved"));
    EXPECT_EQ(registry.Get(L"Moved"), nullptr);
    EXPECT_TRUE(registry.Remove(L"Stored"));
}

TEST(BaseManagerSharedPtr, AMovedAwayObjectCanStillBeRemoved)
{
    Registry registry;
    {
        const auto stored = Make(L"Stored");
        registry.Add(stored);
        NamedObject thief;
        // The move carries the Name component, with the registry's connection, over to thief. The
        // registry then hears a rename from an object that is not the one stored under that name,
        // and refuses it.
        thief = std::move(*stored);
        EXPECT_FALSE(thief.SetName(L"Thief")) << "the registry still listens, and the entry is not the thief's";
        // The stored object has lost its Name component to the move, so the entry is reached by
        // its key.
        EXPECT_TRUE(registry.Remove(L"Stored"));
    }
    EXPECT_TRUE(registry.GetAll().empty());
}

TEST(BaseManagerSharedPtr, TwoRegistriesFollowTheSameObject)
{
    Registry first;
    Registry second;
    const auto shared = Make(L"Shared");
    first.Add(shared);
    second.Add(shared);

    // Both registries listen to the same signal, and the rename succeeds only if neither refuses
    // it.
    EXPECT_TRUE(shared->SetName(L"Free"));
    EXPECT_EQ(first.Get(L"Free"), shared);
    EXPECT_EQ(second.Get(L"Free"), shared);
}

TEST(BaseManagerSharedPtr, ACopiedRegistryFollowsRenamesToo)
{
    Registry source;
    const auto object = Make(L"Object");
    source.Add(object);
    // The copy needs a connection of its own; with the entries alone it would keep the object
    // under its old key.
    Registry copy(source);

    EXPECT_TRUE(object->SetName(L"Renamed"));
    EXPECT_EQ(source.Get(L"Renamed"), object);
    EXPECT_EQ(copy.Get(L"Renamed"), object);
}

TEST(BaseManagerSharedPtrMember, OffersTheRegistryAndLetsOwnersOverride)
{
    NoBlanks member;
    EXPECT_FALSE(member.Add(Make(L"with blank")));
    const auto object = Make(L"Plain");
    EXPECT_TRUE(member.Add(object));
    EXPECT_EQ(member.Get(L"Plain"), object);
    object->SetName(L"Renamed");
    EXPECT_EQ(std::as_const(member).Get(L"Renamed"), object);
    EXPECT_EQ(member.GetAll().size(), 1u);
    EXPECT_TRUE(member.Remove(object));
    member.Clear();
}
