/*
 * Reads effect text line by line into GLSL blocks, samplers and techniques with their annotations,
 * passes and render states. Lines starting with @ are directives, and outside a GLSL block other
 * lines are skipped. Annotations and passes attach to the technique opened last, states to its
 * last pass, so the order of directives carries the nesting. Faults are collected rather than
 * ending the parse, so one run reports as many as it can; the result is only good when none were
 * found.
 */
#include "platform/d3dx/EffectSource.h"

#include "platform/d3d9/D3D9Types.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace Platform
{
    namespace
    {
        std::string Upper(std::string text)
        {
            // The character goes through unsigned char because std::toupper is undefined for
            // negative values, which a plain char can hold for bytes above 127.
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            return text;
        }

        std::vector<std::string> Words(const std::string& line)
        {
            std::istringstream in(line);
            std::vector<std::string> words;
            for (std::string word; in >> word;)
                words.push_back(word);
            return words;
        }

        // Takes decimal, or hexadecimal after 0x, and needs the whole word to be used up: "0x1F"
        // gives 31, while "12a", an empty word and a lone "0x" fail. Numbers beyond 64 bits fail
        // through the error code.
        bool ParseInt(const std::string& text, int64_t& value)
        {
            const char* first = text.data();
            const char* last = text.data() + text.size();
            int base = 10;
            if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            {
                first += 2;
                base = 16;
            }
            const auto [end, error] = std::from_chars(first, last, value, base);
            return error == std::errc() && end == last;
        }

        // Names are tried first, then numbers. The table is not tied to a particular render state,
        // so a name is taken for whichever state it is written with, and a value without a name
        // here, such as a comparison function, has to be given as a number.
        bool StateValue(const std::string& text, uint32_t& value)
        {
            static const std::map<std::string, uint32_t> names = {
                {"FALSE", 0},
                {"TRUE", 1},
                {"ZERO", D3DBLEND_ZERO},
                {"ONE", D3DBLEND_ONE},
                {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                {"SRCALPHA", D3DBLEND_SRCALPHA},
                {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                {"DESTALPHA", D3DBLEND_DESTALPHA},
                {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
                {"NONE", D3DCULL_NONE},
                {"CW", D3DCULL_CW},
                {"CCW", D3DCULL_CCW},
            };
            const auto found = names.find(Upper(text));
            if (found != names.end())
            {
                value = found->second;
                return true;
            }
            int64_t number = 0;
            // Parsing in 64 bits lets the full unsigned range through: 0xFFFFFFFF is accepted as
            // 4294967295, while -1 and 4294967296 are refused instead of wrapping.
            if (!ParseInt(text, number) || number < 0 || number > 0xFFFFFFFFll)
                return false;
            value = static_cast<uint32_t>(number);
            return true;
        }

        // key=value pairs after the leading words; false on a word without "=".
        bool Options(const std::vector<std::string>& words, size_t from, std::map<std::string, std::string>& out)
        {
            for (size_t i = from; i < words.size(); ++i)
            {
                const size_t eq = words[i].find('=');
                // The split is at the first "=", and an empty key is refused but an empty value is
                // not. Keys are stored in upper case, so "filter=" and "Filter=" are the same
                // option and the later one wins.
                if (eq == std::string::npos || eq == 0)
                    return false;
                out[Upper(words[i].substr(0, eq))] = words[i].substr(eq + 1);
            }
            return true;
        }
    }

    // Case does not matter in the name. When it is unknown, state is left as it was.
    bool RenderStateByName(const std::string& name, uint32_t& state)
    {
        static const std::map<std::string, uint32_t> states = {
            {"ZENABLE", D3DRS_ZENABLE},
            {"ZWRITEENABLE", D3DRS_ZWRITEENABLE},
            {"ZFUNC", D3DRS_ZFUNC},
            {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE},
            {"SRCBLEND", D3DRS_SRCBLEND},
            {"DESTBLEND", D3DRS_DESTBLEND},
            {"BLENDOP", D3DRS_BLENDOP},
            {"SEPARATEALPHABLENDENABLE", D3DRS_SEPARATEALPHABLENDENABLE},
            {"SRCBLENDALPHA", D3DRS_SRCBLENDALPHA},
            {"DESTBLENDALPHA", D3DRS_DESTBLENDALPHA},
            {"BLENDOPALPHA", D3DRS_BLENDOPALPHA},
            {"CULLMODE", D3DRS_CULLMODE},
            {"STENCILENABLE", D3DRS_STENCILENABLE},
            {"STENCILFUNC", D3DRS_STENCILFUNC},
            {"STENCILREF", D3DRS_STENCILREF},
            {"STENCILMASK", D3DRS_STENCILMASK},
            {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK},
            {"STENCILFAIL", D3DRS_STENCILFAIL},
            {"STENCILZFAIL", D3DRS_STENCILZFAIL},
            {"STENCILPASS", D3DRS_STENCILPASS},
            {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE},
            {"SCISSORTESTENABLE", D3DRS_SCISSORTESTENABLE},
        };
        const auto found = states.find(Upper(name));
        if (found == states.end())
            return false;
        state = found->second;
        return true;
    }

    bool ParseEffectSource(const std::string& text, EffectSource& out, std::string& errors)
    {
        out = EffectSource{};
        std::ostringstream faults;
        const auto fault = [&](size_t line, const std::string& what) {
            faults << "line " << line << ": " << what << "\n";
        };

        std::istringstream in(text);
        std::string line;
        size_t number = 0;
        // Non-null while inside a GLSL block, pointing at the text being gathered in out.glsl; it
        // is what switches the loop between copying lines and reading directives.
        std::string* glsl = nullptr;
        size_t glslStart = 0;
        while (std::getline(in, line))
        {
            ++number;
            // getline strips only the line feed, so text with CRLF endings would otherwise carry a
            // carriage return into the GLSL.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t first = line.find_first_not_of(" \t");
            const bool directive = first != std::string::npos && line[first] == '@';
            const std::vector<std::string> words =
                directive ? Words(line.substr(first + 1)) : std::vector<std::string>{};
            const std::string keyword = words.empty() ? std::string() : Upper(words[0]);
            if (glsl)
            {
                // Inside a block only a bare @end is special. Other lines are copied whole, even
                // ones that start with @, so a forgotten @end swallows the directives after it.
                if (keyword == "END" && words.size() == 1)
                    glsl = nullptr;
                else
                    *glsl += line + "\n";
                continue;
            }
            if (!directive)
                continue;

            if (keyword == "GLSL" && words.size() == 2)
            {
                // A repeated name is a fault, yet the block is still opened and starts afresh, so
                // its lines are read as GLSL and not as stray directives.
                if (out.glsl.count(words[1]))
                    fault(number, "GLSL block " + words[1] + " defined twice");
                glsl = &out.glsl[words[1]];
                // Line numbers in the compiler's messages then match the effect text.
                // DeviceClip turns a Direct3D clip-space position into the device's OpenGL one
                // (rows top first, depth 0..1). Line numbers in the compiler's messages then
                // match the effect text.
                *glsl = "#version 330 core\n"
                        "vec4 DeviceClip(vec4 p) { return vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }\n"
                        "#line " +
                        std::to_string(number + 1) + "\n";
                glslStart = number;
            }
            else if (keyword == "SAMPLER" && words.size() >= 2)
            {
                std::map<std::string, std::string> options;
                EffectSampler sampler{words[1]};
                // Options read before a malformed word are still checked below, and the sampler is
                // added either way; the recorded fault is what makes the whole parse fail.
                if (!Options(words, 2, options))
                    fault(number, "sampler options are key=value");
                for (const auto& [key, value] : options)
                {
                    const std::string v = Upper(value);
                    if (key == "FILTER" && (v == "POINT" || v == "LINEAR"))
                        sampler.filter = v == "POINT" ? SamplerFilter::Point : SamplerFilter::Linear;
                    else if (key == "ADDRESS" && (v == "CLAMP" || v == "WRAP" || v == "MIRROR"))
                        sampler.address = v == "CLAMP"  ? SamplerAddress::Clamp
                                          : v == "WRAP" ? SamplerAddress::Wrap
                                                        : SamplerAddress::Mirror;
                    else
                        fault(number, "unknown sampler option " + key + "=" + value);
                }
                out.samplers.push_back(sampler);
            }
            else if (keyword == "TECHNIQUE" && words.size() == 2)
                out.techniques.push_back(EffectTechnique{words[1], {}, {}});
            else if (keyword == "ANNOTATION" && words.size() == 3)
            {
                int64_t value = 0;
                if (out.techniques.empty())
                    fault(number, "annotation outside a technique");
                else if (!ParseInt(words[2], value) || value < INT32_MIN || value > INT32_MAX)
                    fault(number, "annotation value is no integer: " + words[2]);
                else
                    out.techniques.back().annotations.emplace_back(words[1], static_cast<int32_t>(value));
            }
            else if (keyword == "PASS" && words.size() >= 2)
            {
                std::map<std::string, std::string> options;
                if (out.techniques.empty())
                    fault(number, "pass outside a technique");
                else if (!Options(words, 2, options) || !options.count("VERTEX") || !options.count("FRAGMENT") ||
                         options.size() != 2)
                    fault(number, "a pass names vertex= and fragment=");
                else
                    out.techniques.back().passes.push_back(
                        EffectPass{words[1], options["VERTEX"], options["FRAGMENT"], {}});
            }
            else if (keyword == "STATE" && words.size() == 3)
            {
                uint32_t state = 0;
                uint32_t value = 0;
                // A new @technique starts without passes, so a state written between it and its
                // first @pass is a fault rather than going to the previous technique's last pass.
                // States are kept in the order written.
                if (out.techniques.empty() || out.techniques.back().passes.empty())
                    fault(number, "state outside a pass");
                else if (!RenderStateByName(words[1], state))
                    fault(number, "unknown render state " + words[1]);
                else if (!StateValue(words[2], value))
                    fault(number, "bad value " + words[2] + " for " + words[1]);
                else
                    out.techniques.back().passes.back().states.emplace_back(state, value);
            }
            else
                fault(number, "unknown or malformed directive @" + (words.empty() ? std::string() : words[0]));
        }
        // The fault names the line that opened the block, as the end of the text would say nothing
        // about which one was left open.
        if (glsl)
            fault(glslStart, "GLSL block without @end");
        // Nothing could ever draw with it: a text that is no effect at all reads so.
        if (out.techniques.empty())
            faults << "no @technique: the effect has nothing to draw with\n";
        // Done after the whole text is read, so blocks and passes can come in either order and
        // several passes can share a block. Block names are matched with their case, unlike
        // keywords and option keys.
        for (const EffectTechnique& technique : out.techniques)
            for (const EffectPass& pass : technique.passes)
                for (const std::string* name : {&pass.vertex, &pass.fragment})
                    if (!out.glsl.count(*name))
                        faults << "technique " << technique.name << " pass " << pass.name << ": no GLSL block " << *name
                               << "\n";
        // errors is overwritten on success too and is then empty. After a failure out holds
        // whatever was parsed, so callers must go by the return value.
        errors = faults.str();
        return errors.empty();
    }
}
