#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine::XML
{
    class Node;
}

namespace Solitaire
{
    class Karte;
    class Kartenstapel;
    class StyleManager;

    // The owner of one game's cards, piles and pile templates. So far it holds what the pile and
    // layout readers ask of it: the templates by name and the cards by id.
    class Kartenmanager
    {
    public:
        explicit Kartenmanager(std::shared_ptr<StyleManager> styleManager = nullptr);
        virtual ~Kartenmanager();
        Kartenmanager(const Kartenmanager&) = delete;
        Kartenmanager& operator=(const Kartenmanager&) = delete;

        // The first template of that name; empty when there is none.
        std::shared_ptr<Kartenstapel> GetStapelVorlage(const std::wstring& name) const;
        // The card whose id is that number; empty when there is none.
        std::shared_ptr<Karte> GetKarteById(const int& id) const;

        // The templates, then the piles of one level node (their star type its STERNETYP), each
        // remembering the file it came from; then the piles in the stable order of REIHENFOLGE.
        void ReadStapel(const Engine::XML::Node& level, const std::wstring& fileName);

        // Releases the cards' and piles' links to each other, which would keep them alive.
        void Clear();

        std::shared_ptr<StyleManager> styleManager;
        std::vector<std::shared_ptr<Kartenstapel>> vorlagen;
        std::vector<std::shared_ptr<Kartenstapel>> stapel;
        std::vector<std::shared_ptr<Karte>> karten;
    };
}
