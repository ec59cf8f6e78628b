// The card table's style file as the style manager loads it: the input is the root element, with
// the build's content folder mounted below the scratch folder, so a KARTENSET naming
// "Solitaire\Cards\classic.xml" reads the shipped card set over the pages the build drew (an
// in-memory renderer holds them). Then the parameters are moved and every by-name selection is
// made with each name the file and its card sets carry, and with none.
#include "FuzzSupport.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/display/Display.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
    void PrepareContent()
    {
        static const bool prepared = [] {
            FuzzSupport::Prepare();
            FuzzSupport::ScratchFolder::Get();
            const std::string content = TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR);
            Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                Engine::FileSystemType::NATIVE, 5, std::wstring(content.begin(), content.end()), true)));
            static Engine::DisplayBaseParams params;
            static const auto renderer = std::make_shared<Fakes::Renderer>(&params, Engine::MyEngine::GetInstance());
            Engine::MyEngine::GetInstance()->GetDisplay()->InstallRenderer(renderer);
            return true;
        }();
        (void)prepared;
    }

    void CheckSize(const Solitaire::StyleManager& manager)
    {
        const std::shared_ptr<Solitaire::Kartenset> set = manager.GetActualKartenset();
        if (!set)
            return;
        for (const cml::vector2f* size : {&set->smallSize, &set->largeSize})
            FuzzSupport::Check((*size)[0] > 0.0f && (*size)[1] > 0.0f, "both ends of the card size are above 0");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareContent();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    Solitaire::StyleManager manager;
    manager.Load(root);
    FuzzSupport::Check(manager.GetActualStyle() && manager.GetActualGameStyle(),
                       "a style and a game style are current");
    FuzzSupport::Check(!manager.GetActualKartenSetSet() == manager.GetKartenSetSets().empty(),
                       "a family is current when there is one");
    CheckSize(manager);

    std::vector<std::wstring> names{L"", L"DEFAULT"};
    for (const auto& style : manager.GetStyles())
        names.push_back(style->GetName());
    for (const auto& gameStyle : manager.GetGameStyles())
        names.push_back(gameStyle->GetName());
    for (const auto& [family, set] : manager.GetKartenSetSets())
    {
        names.push_back(family);
        for (const auto& entry : set->entries)
            names.push_back(entry.name);
    }
    for (const std::wstring& name : names)
    {
        manager.SetActualStyleByName(name);
        manager.SetActualGameStyleByName(name);
        manager.SetActualKartenSetSet(name);
        manager.SetActualKartensetByName(name);
    }
    for (const float t : {0.0f, 1.0f, -3.0f, NAN, 0.5f})
    {
        manager.SetStyleParam(t);
        manager.SetScaleParam(t);
    }
    CheckSize(manager);
    return 0;
}
