/*
 * Builds the piles and rules of a level from its XML node and from the files that node includes.
 * LoadLevel and readIncludes call each other, so included piles land in the same lists as those of
 * the outer level, while levelDepth tracks the nesting. Rules and start score are set anew at the
 * end of each call, which leaves those of the outermost level in force. Names are checked once,
 * after the last pile has been read.
 */
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableFileValues.h"

#include <algorithm>
#include <set>

namespace Solitaire
{
    void Kartenmanager::LoadLevel(const Engine::XML::Node& node, const std::wstring& fileName,
                                  std::shared_ptr<Engine::IFileSystem> files)
    {
        ++levelDepth;
        // The star type of this node goes to its own piles; the rules keep the outermost one.
        uint32_t starType = 0;
        TableFile::ReadUnsigned(node, L"STERNETYP", starType);
        TableFile::ReadBool(node, L"CAMERA_ALIGN_CARDS_TOP", cameraAlignCardsTop);
        // The order of reading matters: included piles come before the level's own, those of the
        // post files after them. Piles with equal order values keep that sequence through the
        // stable sort below.
        readIncludes(node, L"KARTEN_FILE", includedFiles, files);
        readPiles(node, L"STAPEL_VORLAGE", starType, fileName, stapelVorlagen);
        readPiles(node, L"STAPEL", starType, fileName, stapel);
        readIncludes(node, L"KARTEN_FILE_POST", includedPostFiles, files);
        if (const Engine::XML::Node* poses = node.GetChild(L"DYNAMIC_STAPEL_POSES", 0, false))
        {
            // Poses replace earlier ones and are not added to them. As the included files are read
            // first, a level with its own poses overrides theirs.
            dynamicStapelPoses.clear();
            for (const Engine::XML::Node* pos : poses->GetChildren(L"STAPEL_POS", false))
                dynamicStapelPoses.emplace_back(*pos, fileName);
        }
        std::stable_sort(stapel.begin(), stapel.end(),
                         [](const auto& a, const auto& b) { return a->order < b->order; });
        // Forces FindMoves to resolve the links between piles again. It compares pile addresses,
        // which alone can't tell a new pile from an old one that lay at the same address.
        moveLinkPiles.clear();

        // Every nested call ends like this too; the outermost runs last and wins.
        params = defaultParams;
        params.Load(node);
        if (styleManager && !params.gameStyleName.empty())
        {
            const auto& styles = styleManager->GetGameStyles();
            if (std::none_of(styles.begin(), styles.end(),
                             [&](const auto& style) { return style->GetName() == params.gameStyleName; }))
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"GAMESTYLE \"",
                                     params.gameStyleName, L"\" names no game style, the current one stays",
                                     Engine::XML::Location(node));
            styleManager->SetActualGameStyleByName(params.gameStyleName);
        }
        float startScore = 0.0f;
        // The level's own value wins, then the base score of the game style, and without either
        // the score starts at 0.
        if (!TableFile::ReadFloat(node, L"SCORE_START", startScore) && gameStyle)
            startScore = gameStyle->GetScore(ScoreEvent::BASE_SCORE, false);
        SetScore(ScoreEvent::BASE_SCORE, startScore);
        --levelDepth;
        // An included file may name piles that are read only later by the level around it, so a
        // check inside a nested call would warn about names that do turn up.
        if (levelDepth == 0)
            checkNames(node);
    }

    void Kartenmanager::readIncludes(const Engine::XML::Node& level, const wchar_t* element,
                                     std::vector<std::wstring>& done, const std::shared_ptr<Engine::IFileSystem>& files)
    {
        for (const Engine::XML::Node* child : level.GetChildren(element, false))
        {
            std::wstring name;
            if (!TableFile::ReadText(*child, L"FILE", name))
                continue;
            // Once per manager: this also ends files that include each other.
            if (std::find(done.begin(), done.end(), name) != done.end())
                continue;
            // Noted before loading, because the nested LoadLevel searches the same list and must
            // already find this file there.
            done.push_back(name);
            Engine::XML::Node included;
            // Tries the given file system first and falls back to loading by the plain name.
            if (!files || !included.Load(Engine::FileEntry(name, files)))
                included.Load(name);
            LoadLevel(included, name, files);
        }
    }

    // Only writes warnings and changes nothing. Duplicate pile names are reported too, as a lookup
    // by name can reach just one of them.
    void Kartenmanager::checkNames(const Engine::XML::Node& level) const
    {
        std::set<std::wstring> names;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            if (!names.insert(pile->GetName()).second)
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", pile->GetName(),
                                     L"\": the name is used by an earlier pile, which lookups find",
                                     pile->nodeLocation);
        auto check = [&](const std::wstring& owner, const wchar_t* key, const std::wstring& name,
                         const std::wstring& where) {
            if (names.count(name) == 0)
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, owner, L" ", key, L" \"", name,
                                     L"\" names no pile", where);
        };
        const wchar_t* const listKeys[] = {L"QUELLSTAPEL", L"ZIELSTAPEL", L"VERKNÜPFT", L"AUTO_FILL", L"PAIR_GOAL"};
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            // Runs parallel to listKeys: both arrays need the same order and length, or a warning
            // would name the wrong element.
            const std::vector<std::wstring>* lists[] = {&pile->sourcePiles, &pile->targetPiles, &pile->linkedPiles,
                                                        &pile->autoFillPiles, &pile->pairGoalPiles};
            for (size_t i = 0; i < std::size(lists); ++i)
                for (const std::wstring& name : *lists[i])
                    check(L"<STAPEL> \"" + pile->GetName() + L"\"", listKeys[i], name, pile->nodeLocation);
        }
        // Only names the level sets: the defaults name piles a game may not have.
        const wchar_t* const ruleKeys[] = {L"SPECIAL_STAPEL", L"SHUFFLE_STAPEL_NAME", L"ADDCARDS_STAPEL_NAME",
                                           L"REMOVE_ZIELSTAPEL_NAME"};
        for (const wchar_t* key : ruleKeys)
        {
            std::wstring name;
            if (TableFile::ReadText(level, key, name) && !name.empty())
                check(L"<LEVEL>", key, name, Engine::XML::Location(level));
        }
    }
}
