/*
 * Holds one player's name, text values and XML variables, and moves them to and from XML. SetValue
 * and SetVariable store a change and then announce it by signal, while the protected hooks let a
 * derived profile add its part to loading, saving and activation. Activate writes the name into
 * the text manager's variables, and the name listener repeats that for a rename while the profile
 * is active. Lending is a save in two steps: after SaveLendingVariables, TakeBackVariables must be
 * given the same element to bring the variables back.
 */
#include "game/misc/profile/BaseProfil.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/text/TextManager.h"

#include <atomic>
#include <locale>
#include <sstream>
#include <utility>

namespace Misc
{
    namespace
    {
        const std::wstring kVariablesElement = L"VARIABLES";
        const std::wstring kNameKey = L"NAME";
        const std::wstring kValueElement = L"VALUE";
        const std::wstring kValueKey = L"VALUE";

        // A function-local static is built on first use, so static initialisers of other sources
        // can already ask for it.
        std::atomic<bool>& elementForm()
        {
            static std::atomic<bool> form{true};
            return form;
        }

        // Every text that shows the player's name follows these two variables.
        void ShowPlayerName(const std::wstring& name)
        {
            Engine::TextManager* texts = nullptr;
            try
            {
                texts = Engine::MyEngine::GetInstance()->GetTextManager();
            }
            catch (const Engine::error&)
            {
                // No text manager (the engine is gone or never made one): nothing shows names.
                return;
            }
            texts->GetVariable(L"$(PLAYER_NAME)").SetText(name);
            texts->GetVariable(L"$(PROFILE_NAME)").SetText(name);
        }
    }

    // The node gets its element name here because Save adds it as it stands and Load looks it up
    // under that name.
    BaseProfil::BaseProfil() : variables(kVariablesElement)
    {
        listenToOwnName();
    }

    BaseProfil::BaseProfil(const std::wstring& name) : Engine::NamedObject(name), variables(kVariablesElement)
    {
        listenToOwnName();
    }

    BaseProfil::~BaseProfil() = default;

    void BaseProfil::listenToOwnName()
    {
        // Last among the listeners: a registry may refuse the rename by writing the old name back,
        // and the texts must show the name the profile ends up with.
        GetComponent<Engine::Name>()->name_changed.connect(this, &BaseProfil::onNameChanged, 0xFFFFFFFFu);
    }

    bool BaseProfil::IsElementForm()
    {
        return elementForm().load();
    }

    void BaseProfil::SetElementForm(bool form)
    {
        elementForm().store(form);
    }

    void BaseProfil::Save(Engine::XML::Node& element) const
    {
        if (IsElementForm())
            element.AddChild(Engine::XML::Node(kNameKey)).AddProperty(Engine::XML::Property(GetName()));
        else
            Engine::NamedObject::Save(element);
        for (const auto& [name, text] : values)
        {
            Engine::XML::Node& value = element.AddChild(Engine::XML::Node(kValueElement));
            value.AddAttribute(Engine::XML::Attribute(kNameKey, name));
            value.AddAttribute(Engine::XML::Attribute(kValueKey, text));
        }
        // Added even when there are no variables: SaveLendingVariables counts on finding this
        // child and fills it.
        element.AddChild(variables);
        // The hook runs last, so a derived profile sees the finished element and can still add to
        // it.
        onSave(element);
    }

    void BaseProfil::Load(const Engine::XML::Node& element)
    {
        if (IsElementForm())
        {
            // A NAME element that is missing or has no property leaves the current name as it is.
            const Engine::XML::Node* name = element.GetChild(kNameKey, -1, false);
            if (name && name->GetPropertyCount() > 0)
                SetName(name->GetProperty(0)->GetValue());
        }
        else
        {
            Engine::NamedObject::Load(element);
        }
        for (const Engine::XML::Node* value : element.GetChildren(kValueElement, false))
        {
            const Engine::XML::Attribute* name = value->GetAttribute(kNameKey);
            const Engine::XML::Attribute* text = value->GetAttribute(kValueKey);
            if (!name || !text)
                continue;
            // Values merge into what the profile holds: names the element does not mention keep
            // their text, and of two entries with one name the later wins, though both are
            // announced. Listeners run here before the variables are replaced.
            values[name->GetValue()] = text->GetValue();
            ValueChanged.emit(*this, name->GetValue());
        }
        // The variables are replaced as a whole, not merged, and without a VariableChanged.
        if (const Engine::XML::Node* stored = element.GetChild(kVariablesElement, -1, false))
            variables = *stored;
        onLoad(element);
    }

    void BaseProfil::SaveLendingVariables(Engine::XML::Node& element)
    {
        // Moving leaves the variables their name and nothing else: Save writes an empty copy,
        // which the real ones then replace.
        Engine::XML::Node lent(std::move(variables));
        Save(element);
        Engine::XML::Node* written = element.GetChild(kVariablesElement, -1, true);
        // Save is virtual, so an override may write no VARIABLES child. The variables then go
        // straight back and nothing counts as lent.
        if (!written)
        {
            variables = std::move(lent);
            return;
        }
        *written = std::move(lent);
        variablesLent = true;
    }

    void BaseProfil::TakeBackVariables(Engine::XML::Node& element)
    {
        // Makes a call without a loan do nothing. A second call would otherwise overwrite the
        // variables with the child they were already moved out of.
        if (!variablesLent)
            return;
        variablesLent = false;
        if (Engine::XML::Node* written = element.GetChild(kVariablesElement, -1, true))
            variables = std::move(*written);
    }

    void BaseProfil::Load(Engine::XML::Node&& element)
    {
        if (Engine::XML::Node* stored = element.GetChild(kVariablesElement, -1, false))
        {
            variables = std::move(*stored);
            // The emptied child has to go: the Load below would find it and copy it over the
            // variables just taken.
            element.RemoveChild(stored);
        }
        Load(static_cast<const Engine::XML::Node&>(element));
    }

    bool BaseProfil::HasValue(const std::wstring& name) const
    {
        return values.count(name) != 0;
    }

    std::wstring BaseProfil::GetValue(const std::wstring& name) const
    {
        const auto found = values.find(name);
        return found == values.end() ? std::wstring() : found->second;
    }

    template <>
    bool BaseProfil::GetValue<bool>(const std::wstring& name) const
    {
        const auto found = values.find(name);
        if (found == values.end())
            return false;
        // Reads a leading integer, so 1 and 01 give true, while 2 and the word true give false.
        // The classic locale keeps the digit grouping of the global locale out of the parse.
        std::wistringstream stream(found->second);
        stream.imbue(std::locale::classic());
        long number = 0;
        stream >> number;
        return !stream.fail() && number == 1;
    }

    void BaseProfil::SetValue(const std::wstring& name, const std::wstring& text)
    {
        values[name] = text;
        ValueChanged.emit(*this, name);
    }

    void BaseProfil::SetVariable(const Engine::XML::Node& element)
    {
        // One of the variables themselves would go away under the reference: a copy is stored.
        for (const Engine::XML::Node* child : std::as_const(variables).GetChildren(std::wstring(), true))
        {
            if (child == &element)
            {
                // The copy lies outside the variables, so the inner call finds no match and goes
                // no deeper.
                const Engine::XML::Node copy(element);
                SetVariable(copy);
                return;
            }
        }
        variables.RemoveChildren(element.GetName(), false);
        variables.AddChild(element);
        VariableChanged.emit(*this, element.GetName(), element);
    }

    void BaseProfil::SetVariable(Engine::XML::Node&& element)
    {
        for (const Engine::XML::Node* child : std::as_const(variables).GetChildren(std::wstring(), true))
        {
            if (child == &element)
            {
                // A named rvalue reference passed through as_const selects the copying overload,
                // which leaves the stored element whole until its copy exists.
                SetVariable(std::as_const(element));
                return;
            }
        }
        variables.RemoveChildren(element.GetName(), false);
        // The element has been moved from after this, so the announcement must use the stored node
        // for both the name and the content.
        const Engine::XML::Node& stored = variables.AddChild(std::move(element));
        VariableChanged.emit(*this, stored.GetName(), stored);
    }

    void BaseProfil::Activate()
    {
        active = true;
        ShowPlayerName(GetName());
        onActivate();
    }

    // Leaves the name texts alone; they show this name until something else sets them.
    void BaseProfil::Deactivate()
    {
        active = false;
        onDeactivate();
    }

    // Shows newName rather than GetName(), because the listeners before this one may have changed
    // it through the reference. An inactive profile can be renamed without touching the texts.
    int32_t BaseProfil::onNameChanged(Engine::Object& object, const std::wstring& /*oldName*/, std::wstring& newName)
    {
        if (&object == static_cast<Engine::Object*>(this) && active)
            ShowPlayerName(newName);
        return 0;
    }

    void BaseProfil::onLoad(const Engine::XML::Node& /*element*/)
    {
    }

    void BaseProfil::onSave(Engine::XML::Node& /*element*/) const
    {
    }

    void BaseProfil::onActivate()
    {
    }

    void BaseProfil::onDeactivate()
    {
    }
}
