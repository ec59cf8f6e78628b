// Piles of a card game. Reading 40 piles that name the shipped pile templates and override a few
// keys, from their parsed level node, beside parsing the same text and reading every attribute of
// every element into plain floats; aim: at most 3 (the template merge copies layouts and wishes).
// Then 52 cards offered one by one to a pyramid of 28 one-card layouts, the chain relinked after
// each, beside appending them to a plain vector: the chain walks follow every path of the NEXT
// graph, and the pyramid's relink visits a layout once per path (127 visits), so this puts the
// price of that on record.
#include "PlainCardStyles.h"
#include "RetainedHeapMain.h"
#include "TimeAgainst.h"

#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
    // The shipped templates and 40 piles naming them, as one level text.
    std::wstring LevelText()
    {
        std::ifstream file(std::string(MAHJONGG_DATA_DIR) + "Solitaire/Games/templates.xml", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const Engine::XML::Node templates = Bench::ParseElement(std::wstring(bytes.begin(), bytes.end()));
        std::wstring text = L"<LEVEL>";
        std::vector<std::wstring> names;
        for (const Engine::XML::Node* element : templates.GetChildren(L"STAPEL_VORLAGE", false))
        {
            std::wstring written;
            element->Serialize(written, 1, false);
            text += written;
            names.push_back(element->GetAttribute(L"NAME")->GetValue());
        }
        for (int i = 0; i < 40; ++i)
            text += L"<STAPEL NAME=\"P" + std::to_wstring(i) + L"\" VORLAGE=\"" + names[i % names.size()] +
                    L"\" POSITION_REL=\"" + std::to_wstring(i % 8) + L" " + std::to_wstring(i / 8) +
                    L"\" INIT_KARTEN_VERDECKT=\"" + std::to_wstring(i % 7) +
                    L"\" INIT_KARTEN_SICHTBAR=\"1\" USERNAME=\"Pile " + std::to_wstring(i) + L"\"/>";
        return text + L"</LEVEL>";
    }

    void BM_PileLoad(benchmark::State& state)
    {
        const auto styles = Bench::PlainCardStyles();
        const std::wstring text = LevelText();
        const Engine::XML::Node level = Bench::ParseElement(text);
        Bench::TimeAgainst(
            state, "piles/plain", 40,
            [&] {
                Solitaire::Kartenmanager manager(styles);
                manager.ReadStapel(level, L"level.xml");
                benchmark::DoNotOptimize(manager.stapel.data());
            },
            [&] {
                const Engine::XML::Node parsed = Bench::ParseElement(text);
                benchmark::DoNotOptimize(Bench::ReadEveryAttribute(parsed));
            });
    }
    BENCHMARK(BM_PileLoad);

    std::wstring PyramidText()
    {
        std::wstring text = L"<LEVEL><STAPEL NAME=\"PYRAMID\" ROOT_ANORDNUNG=\"R1_0\">";
        for (int row = 1; row <= 7; ++row)
            for (int i = 0; i < row; ++i)
            {
                text +=
                    L"<ANORDNUNG NAME=\"R" + std::to_wstring(row) + L"_" + std::to_wstring(i) + L"\" MAX_CARDS=\"1\">";
                if (row < 7)
                    text += L"<NEXT>\"|R" + std::to_wstring(row + 1) + L"_" + std::to_wstring(i) + L"|\" \"|R" +
                            std::to_wstring(row + 1) + L"_" + std::to_wstring(i + 1) + L"|\"</NEXT>";
                text += L"</ANORDNUNG>";
            }
        return text + L"</STAPEL></LEVEL>";
    }

    void BM_PyramidFill(benchmark::State& state)
    {
        const auto styles = Bench::PlainCardStyles();
        Solitaire::Kartenmanager manager(styles);
        manager.ReadStapel(Bench::ParseElement(PyramidText()), L"");
        const auto pile = manager.stapel[0];
        const auto root = pile->GetRootAnordnung();
        for (int i = 0; i < 52; ++i)
        {
            auto card = std::make_shared<Solitaire::Karte>(i % 13, i / 13, 0, i, styles);
            card->Init(card);
            manager.karten.push_back(card);
        }
        const Engine::XML::Node empty(L"ANORDNUNG");
        std::vector<std::shared_ptr<Solitaire::Karte>> plain;
        plain.reserve(52);
        Bench::TimeAgainst(
            state, "pyramid/vector", 52,
            [&] {
                for (const auto& [name, layout] : pile->GetAnordnungen())
                    layout->LoadState(empty);
                for (const auto& card : manager.karten)
                {
                    root->AddKarteToChain(card);
                    root->LinkKarten();
                }
            },
            [&] {
                plain.clear();
                for (const auto& card : manager.karten)
                    plain.push_back(card);
                benchmark::DoNotOptimize(plain.data());
            });
        // Each layout holds one card now: the chain count is the number of paths a relink walks.
        state.counters["relink visits"] = root->CountChainKarten();
    }
    BENCHMARK(BM_PyramidFill);
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
