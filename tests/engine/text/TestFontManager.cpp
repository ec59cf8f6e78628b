#include "engine/engine/core/Error.h"
#include "engine/text/FontManager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Engine;

namespace
{
    class FakeFactory : public IFontFactory
    {
    public:
        explicit FakeFactory(const std::wstring& name) : IFontFactory(name) {}
        IFont* CreateFont(const std::wstring& name) override { return new IFont(this, name); }
    };
}

TEST(FontManager, TheFirstFactoryIsTheDefaultAndTakesItsFontsAlongWhenRemoved)
{
    FontManager manager;
    auto first = std::make_shared<FakeFactory>(L"FIRST");
    auto second = std::make_shared<FakeFactory>(L"SECOND");
    EXPECT_FALSE(manager.AddFontFactory(nullptr));
    EXPECT_TRUE(manager.AddFontFactory(first));
    EXPECT_TRUE(manager.AddFontFactory(second));
    EXPECT_EQ(manager.GetDefaultFontFactory(), first);
    EXPECT_THROW(manager.AddFontFactory(std::make_shared<FakeFactory>(L"FIRST")), error);
    EXPECT_FALSE(manager.SetDefaultFontFactory(L"NONE"));

    std::shared_ptr<IFont> own(first->CreateFont(L"Arial"));
    std::shared_ptr<IFont> other(second->CreateFont(L"Times"));
    manager.Add(own);
    manager.Add(other);
    FontManager::GetDefaultFont() = own;

    EXPECT_TRUE(manager.RemoveFontFactory(first));
    EXPECT_FALSE(manager.GetDefaultFontFactory());
    EXPECT_FALSE(manager.GetFontFactory(L"FIRST"));
    EXPECT_FALSE(manager.Get(L"Arial"));
    EXPECT_TRUE(manager.Get(L"Times"));
    EXPECT_TRUE(FontManager::GetDefaultFont().expired());
}
