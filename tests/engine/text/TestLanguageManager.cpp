/*
 * Checks how LanguageManager adds, activates, steps through and saves languages. A name loaded
 * from the settings may come before its language exists; it then waits as the pending name and
 * takes over once that language is added. Activation sets the engine's LANGUAGE variable before it
 * fires LanguageChanged, which the Listener proves by reading the variable inside its handler. The
 * variable lives in the shared engine instance, while each test has its own manager.
 */
#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/LanguageManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace
{
    class Listener : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onChanged(const std::wstring& name)
        {
            std::wstring variable;
            MyEngine::GetInstance()->GetEnvironment()->GetString(L"LANGUAGE", variable);
            seen.push_back(name + L"/" + variable);
            return 0;
        }

        int32_t onActive(Language& language, bool active)
        {
            seen.push_back(language.GetName() + (active ? L"+" : L"-"));
            return 0;
        }

        std::vector<std::wstring> seen;
    };

    XML::Node languageSection(const std::wstring& name)
    {
        XML::Node node(L"LANGUAGE");
        node.AddAttribute(XML::Attribute(L"ACTIVE_LANGUAGE", name));
        return node;
    }
}

TEST(LanguageManager, ASettingNamedBeforeItsTextsBecomesActiveWhenAdded)
{
    LanguageManager manager;
    manager.Load(languageSection(L"ENG"));
    EXPECT_EQ(manager.GetPendingLanguageName(), L"ENG");
    EXPECT_FALSE(manager.GetActiveLanguage());

    // The first language added becomes active even though another one is pending; ENG keeps
    // waiting for its own AddLanguage.
    EXPECT_TRUE(manager.AddLanguage(L"GER"));
    EXPECT_EQ(manager.GetActiveLanguage()->GetName(), L"GER");
    EXPECT_TRUE(manager.AddLanguage(L"ENG"));
    EXPECT_EQ(manager.GetActiveLanguage()->GetName(), L"ENG");
    EXPECT_TRUE(manager.GetPendingLanguageName().empty());
    EXPECT_FALSE(manager.AddLanguage(L"ENG"));

    XML::Node saved(L"LANGUAGE");
    manager.Save(saved);
    std::wstring active;
    EXPECT_TRUE(saved.GetAttributeValue(active, L"ACTIVE_LANGUAGE"));
    EXPECT_EQ(active, L"ENG");
}

TEST(LanguageManager, ActivationSetsTheEnvironmentBeforeAnnouncingIt)
{
    LanguageManager manager;
    Listener listener;
    manager.LanguageChanged.connect(&listener, &Listener::onChanged);
    manager.AddLanguage(L"GER");
    // Connected after GER became active by being added, so that first activation leaves only
    // GER/GER in the list. The second one adds GER-, GER+ and GER/GER, and the unknown XXX adds
    // nothing.
    manager.GetActiveLanguage()->ActiveChanged.connect(&listener, &Listener::onActive);

    // Activating the active language again runs every step again.
    EXPECT_TRUE(manager.SetActiveLanguage(L"GER"));
    EXPECT_FALSE(manager.SetActiveLanguage(L"XXX"));
    EXPECT_EQ(listener.seen, (std::vector<std::wstring>{L"GER/GER", L"GER-", L"GER+", L"GER/GER"}));
}

TEST(LanguageManager, NextLanguageWrapsInBothDirections)
{
    LanguageManager manager;
    EXPECT_FALSE(manager.ActivateNextLanguage(true));
    manager.AddLanguage(L"C");
    // With a single language the step leads back to it and still succeeds, while the empty manager
    // above returns false.
    EXPECT_TRUE(manager.ActivateNextLanguage(true));
    EXPECT_EQ(manager.GetActiveLanguage()->GetName(), L"C");
    manager.AddLanguage(L"A");
    manager.AddLanguage(L"B");

    // Forward from C comes A and backward comes B, both in the order of the names and in the order
    // of adding (C, A, B).
    EXPECT_TRUE(manager.ActivateNextLanguage(true));
    EXPECT_EQ(manager.GetActiveLanguage()->GetName(), L"A");
    manager.SetActiveLanguage(L"C");
    EXPECT_TRUE(manager.ActivateNextLanguage(false));
    EXPECT_EQ(manager.GetActiveLanguage()->GetName(), L"B");
}

TEST(LanguageManager, SavesNothingWithoutAnActiveLanguage)
{
    LanguageManager manager;
    XML::Node saved(L"LANGUAGE");
    manager.Save(saved);
    EXPECT_TRUE(saved.GetAttributes().empty());
}
