/*
 * Checks the option values that link a player profile, a check box and the mahjong settings.
 * Constructing one applies nothing; handing it the profile manager reads the active player's
 * value, or a default if none is stored, and passes it on to the settings. A change of the box
 * then travels to the settings, and to the profile as well. The fixture installs its own GUI
 * system in the engine singleton and puts the former one back.
 */
#include "game/mahjongg/MahjonggSettings.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/gui/system/GUISystem.h"
#include "game/mahjongg/MahjonggPropertys.h"

#include <gtest/gtest.h>

#include <memory>

using Misc::BaseProfil;

namespace
{
    // The options' boxes in a GUI system of the engine's, the mahjong settings with a texture
    // manager given back at the end, and a player who stores automatic zoom on.
    class MahjonggSettings : public ::testing::Test
    {
    protected:
        MahjonggSettings()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            // Held as a strong pointer, because installing the test's GUI may drop the engine's
            // hold on the former one before the destructor can restore it.
            previousGUI = engine->GetGUISystemPtr().lock();
            engine->Install(gui);
            Engine::XML::Node root;
            EXPECT_TRUE(root.Deserialize(L"<GUI><WINDOW NAME=\"O_AUTOZOOM\" TYPE=\"CHECKBOX\"/>"
                                         L"<WINDOW NAME=\"O_PERSPECTIVE\" TYPE=\"CHECKBOX\"/>"
                                         L"<WINDOW NAME=\"NP_CASUAL\" TYPE=\"CHECKBOX\"/></GUI>",
                                         false, true));
            gui->Load(root);
            // 1.5 differs from both the initial 1.0 and the 0.4 used with automatic zoom off, so a
            // test can see where the limit came from.
            propertys->maxScaleGesDefault = 1.5f;
            propertys->maxShift = {2.0f, 7.0f, 2.0f};
            auto player = std::make_shared<BaseProfil>(L"A");
            // Only AUTOZOOM is stored, so the other options start from their defaults.
            player->SetValue(L"AUTOZOOM", L"1");
            profils->AddProfil(true, player);
        }
        ~MahjonggSettings() override
        {
            Engine::MyEngine::GetInstance()->Install(previousGUI);
            // Casual mode is a static switch, not a member of the settings object, so it would
            // leak into later tests if left on.
            Mahjongg::MahjonggPropertys::SetCasualMode(false);
        }

        std::shared_ptr<Engine::GUICheckBoxButton> Box(const std::wstring& name)
        {
            return gui->GetWindow<Engine::GUICheckBoxButton>(name);
        }

        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<Engine::GUISystem> previousGUI;
        // The deleter gives the texture manager back before the object is deleted, also when a
        // test stops early.
        std::shared_ptr<Mahjongg::MahjonggPropertys> propertys{new Mahjongg::MahjonggPropertys(),
                                                               [](Mahjongg::MahjonggPropertys* made) {
                                                                   made->ReleaseTextureManager();
                                                                   delete made;
                                                               }};
        std::shared_ptr<Misc::ProfilManager<BaseProfil>> profils =
            std::make_shared<Misc::ProfilManager<BaseProfil>>(10, 0, L"", false);
    };
}

TEST_F(MahjonggSettings, AutomaticZoomLimitsTheBoardScale)
{
    Mahjongg::AutoZoom<BaseProfil> zoom(propertys, L"AUTOZOOM", L"O_AUTOZOOM");
    EXPECT_FLOAT_EQ(propertys->maxScaleGes, 1.0f) << "nothing applied at construction";
    zoom.SetProfilManager(profils);
    EXPECT_TRUE(zoom.GetValue());
    EXPECT_TRUE(propertys->autoCenter);
    EXPECT_FLOAT_EQ(propertys->maxScaleGes, 1.5f);
    EXPECT_TRUE(Box(L"O_AUTOZOOM")->IsChecked());

    // Unchecking the box is enough: it turns centring off, lowers the limit to 0.4 and writes 0 to
    // the profile.
    Box(L"O_AUTOZOOM")->SetChecked(false);
    EXPECT_FALSE(propertys->autoCenter);
    EXPECT_FLOAT_EQ(propertys->maxScaleGes, 0.4f);
    EXPECT_EQ(profils->GetActiveProfil()->GetValue(L"AUTOZOOM"), L"0");
}

TEST_F(MahjonggSettings, PerspectiveAndCasualModeWriteTheirSwitches)
{
    Mahjongg::Perspective<BaseProfil> perspective(propertys, L"PERSPECTIVE", L"O_PERSPECTIVE");
    EXPECT_TRUE(propertys->usePerspective) << "nothing applied at construction";
    perspective.SetProfilManager(profils);
    EXPECT_FALSE(propertys->usePerspective) << "the default";
    EXPECT_FLOAT_EQ(propertys->maxShift.current, 2.0f);
    Box(L"O_PERSPECTIVE")->SetChecked(true);
    EXPECT_TRUE(propertys->usePerspective);
    EXPECT_FLOAT_EQ(propertys->maxShift.current, 7.0f);

    Mahjongg::CasualModeValueManagement<BaseProfil> casual(L"CASUAL_MODE", L"NP_CASUAL");
    casual.SetProfilManager(profils);
    EXPECT_FALSE(Mahjongg::MahjonggPropertys::IsCasualMode());
    Box(L"NP_CASUAL")->SetChecked(true);
    EXPECT_TRUE(Mahjongg::MahjonggPropertys::IsCasualMode());
    EXPECT_EQ(profils->GetActiveProfil()->GetValue(L"CASUAL_MODE"), L"1");

    // Without the box the switch still follows the value.
    Mahjongg::CasualModeValueManagement<BaseProfil> boxless(L"CASUAL_MODE", L"MISSING");
    // This value has neither a box nor a profile manager and still writes the static switch that
    // the one above turned on.
    boxless.SetValue(false);
    EXPECT_FALSE(Mahjongg::MahjonggPropertys::IsCasualMode());
}
