// Environment files ("auto_environment_*.env" and the ENVIRONMENT section of "Init.ini"): the
// document's variables stored, then every one read back as text, as a switch and resolved.
#include "FuzzSupport.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/xml/XMLNode.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;

    Engine::Environment environment;
    environment.Load(root);
    if (const Engine::XML::Node* section = root.GetChild(L"ENVIRONMENT", -1, false))
        environment.Load(*section);
    for (const Engine::XML::Node* variable : root.GetChildren(L"VARIABLE", false))
    {
        std::wstring key;
        std::wstring text;
        bool set = false;
        variable->GetAttributeValue(key, L"KEY");
        environment.GetString(key, text);
        environment.GetBool(key, set);
        environment.Resolve(key);
        environment.GetBuiltIn(text, key);
    }
    return 0;
}
