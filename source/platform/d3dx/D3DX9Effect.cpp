/*
 * Compiles effect text into a binary form, builds effects from either form and runs their
 * techniques pass by pass on OpenGL. The compiler parses the text, links its programs where a
 * context is current and leaves them with the output buffer, from which D3DXCreateEffect can take
 * them over. EffectBuilder gives an effect its sampler objects and the programs of its passes,
 * putting off the link where a driver binary is at hand. When drawing, Begin saves render states,
 * BeginPass applies a pass and uploads the stored values, CommitChanges uploads them again, and
 * End restores the states.
 */
#include "platform/d3dx/D3DX9Effect.h"

#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "platform/d3dx/EffectBinary.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

namespace
{
    // Counts shaders handed to the driver as text, failed ones included, so a pass built from text
    // adds two. Programs taken over or loaded from a binary add nothing.
    std::atomic<int> g_shaderCompilations{0};

    // The compiler's output buffers that still carry linked programs, by the address of their bytes.
    std::mutex g_linkedLock;
    // The map does not own the buffers. An entry goes when D3DXCreateEffect takes the programs or
    // when the buffer is destroyed, both under the lock, so a pointer found here is still alive.
    std::map<const void*, ID3DXBuffer*> g_linkedBuffers;
}

ID3DXBuffer::~ID3DXBuffer()
{
    // An empty list means that the buffer was not registered or that its programs were taken over,
    // and in both cases the map has no entry for it.
    if (linkedPrograms.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(g_linkedLock);
        g_linkedBuffers.erase(bytes.data());
    }
    // Programs can only be deleted in their own context; elsewhere they go with it.
    if (SDL_GL_GetCurrentContext() == linkedContext)
        for (const uint32_t program : linkedPrograms)
            glDeleteProgram(program);
}

ID3DXBuffer* ID3DXBuffer::Make(const void* data, size_t size)
{
    ID3DXBuffer* buffer = new ID3DXBuffer();
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer->bytes.assign(bytes, bytes + size);
    return buffer;
}

// The size counts the closing zero, so that the bytes can be read as a C string: "abc" takes four.
ID3DXBuffer* ID3DXBuffer::MakeText(const std::string& text)
{
    return Make(text.c_str(), text.size() + 1);
}

namespace
{
    // Returns 0 on failure, with the driver's log added to errors behind the name in what. On
    // success the caller owns the shader.
    GLuint CompileShader(GLenum kind, const std::string& text, const std::string& what, std::string& errors)
    {
        const GLuint shader = glCreateShader(kind);
        const char* source = text.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        ++g_shaderCompilations;
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            GLint size = 0;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
            // At least one character is kept even when the driver reports no log. Going through
            // c_str below stops at the first zero, so the log's own terminator does not end up in
            // errors.
            std::string log(static_cast<size_t>(std::max(size, 1)), '\0');
            glGetShaderInfoLog(shader, size, nullptr, log.data());
            errors += what + ": " + log.c_str() + "\n";
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    // Only reports: a program that failed to link stays with the caller, who has to delete it.
    bool LinkStatus(GLuint program, const std::string& what, std::string& errors)
    {
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok)
            return true;
        GLint size = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
        std::string log(static_cast<size_t>(std::max(size, 1)), '\0');
        glGetProgramInfoLog(program, size, nullptr, log.data());
        errors += what + ": " + log.c_str() + "\n";
        return false;
    }

    GLint Wrap(Platform::SamplerAddress address)
    {
        switch (address)
        {
        case Platform::SamplerAddress::Wrap:
            return GL_REPEAT;
        case Platform::SamplerAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        // Any mode other than wrap and mirror clamps to the edge.
        default:
            return GL_CLAMP_TO_EDGE;
        }
    }
}

// Builds the programs of an effect: takes over a program the compiler linked where one is given,
// else from a binary where one is given and the driver takes it, else from the GLSL text.
struct EffectBuilder
{
    // Null with the faults in errors when the text does not parse or a program does not build.
    // The linked programs taken over are zeroed in their list.
    static ID3DXEffect* Make(IDirect3DDevice9* device, const std::string& text,
                             const std::vector<ID3DXEffect::ProgramBinary>* binaries, std::vector<uint32_t>& linked,
                             std::string& errors)
    {
        ID3DXEffect* made = new ID3DXEffect(device);
        // Build runs only when the text parsed, since it looks up each pass's shaders in the
        // parsed source.
        if (Platform::ParseEffectSource(text, made->source, errors) && Build(*made, binaries, linked, errors))
            return made;
        made->Release();
        return nullptr;
    }

    // Goes on after a pass that fails, so that errors ends up with the faults of every pass and
    // not just the first.
    static bool Build(ID3DXEffect& effect, const std::vector<ID3DXEffect::ProgramBinary>* binaries,
                      std::vector<uint32_t>& linked, std::string& errors)
    {
        // Sampler objects are made in the order of the source's list, because BindTextures and
        // ReadUniforms use the place in that list as the texture unit. Neither filter is a mipmap
        // filter, so minifying stays on the base level.
        for (const Platform::EffectSampler& sampler : effect.source.samplers)
        {
            GLuint object = 0;
            glGenSamplers(1, &object);
            const GLint filter = sampler.filter == Platform::SamplerFilter::Point ? GL_NEAREST : GL_LINEAR;
            glSamplerParameteri(object, GL_TEXTURE_MIN_FILTER, filter);
            glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER, filter);
            glSamplerParameteri(object, GL_TEXTURE_WRAP_S, Wrap(sampler.address));
            glSamplerParameteri(object, GL_TEXTURE_WRAP_T, Wrap(sampler.address));
            effect.samplerObjects.push_back(object);
        }
        // Counts passes across all techniques: with two passes in the first and one in the second,
        // the second technique's pass has index 2. CompileEffect and GetProgramBinaries list their
        // programs in the same order, and the lists match only as long as all three agree.
        size_t index = 0;
        bool ok = true;
        for (const Platform::EffectTechnique& described : effect.source.techniques)
        {
            ID3DXEffect::Technique& technique = effect.techniques.emplace_back();
            technique.name = described.name;
            for (const auto& [name, value] : described.annotations)
                technique.annotations.push_back(ID3DXEffect::Annotation{name, value});
            for (const Platform::EffectPass& pass : described.passes)
            {
                ID3DXEffect::Pass& built = technique.passes.emplace_back();
                built.states = pass.states;
                const std::string what = described.name + "/" + pass.name;
                const ID3DXEffect::ProgramBinary* binary =
                    binaries && index < binaries->size() ? &(*binaries)[index] : nullptr;
                // The swap leaves 0 in the list, so that the caller's clean-up does not delete a
                // program that the pass now owns.
                if (index < linked.size())
                    std::swap(built.program, linked[index]);
                // Moves on before any of the branches below, so that a pass that waits or fails
                // still uses up its place.
                ++index;
                if (!built.program && binary && !binary->bytes.empty())
                {
                    // The binary is only stored here and goes to the driver when the pass is first
                    // begun. Both texts are kept in case the driver refuses it, and the declared
                    // names let HasParameter answer before there is a program to ask.
                    built.pending = *binary;
                    built.vertexText = effect.source.glsl.at(pass.vertex);
                    built.fragmentText = effect.source.glsl.at(pass.fragment);
                    built.what = what;
                    DeclaredUniforms(built.vertexText, built.declared);
                    DeclaredUniforms(built.fragmentText, built.declared);
                    continue;
                }
                if (!built.program)
                    built.program = FromText(effect.source.glsl.at(pass.vertex), effect.source.glsl.at(pass.fragment),
                                             what, errors);
                if (!built.program)
                {
                    ok = false;
                    continue;
                }
                ReadUniforms(effect, built);
            }
        }
        return ok;
    }

    // The names after "uniform" and a type, up to an array bound or the end of the declaration.
    static void DeclaredUniforms(const std::string& text, std::set<std::string>& names)
    {
        const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        size_t at = 0;
        while ((at = text.find("uniform", at)) != std::string::npos)
        {
            // Both ends are checked so that only the whole word counts: neither "myuniform" nor
            // "uniforms" matches.
            const bool wordStart = at == 0 || !isName(text[at - 1]);
            at += 7;
            if (!wordStart || at >= text.size() || isName(text[at]))
                continue;
            const size_t end = text.find(';', at);
            if (end == std::string::npos)
                break;
            // Type and name, possibly after a precision qualifier: the last word before '[' or ';'.
            size_t nameEnd = std::min(end, text.find('[', at));
            // For "uniform highp vec4 tint [2];" the end starts at the bracket, steps back over
            // the blank to just after "tint", and the next loop walks back to its first letter.
            // The type and the qualifier are never looked at.
            while (nameEnd > at && !isName(text[nameEnd - 1]))
                --nameEnd;
            size_t nameBegin = nameEnd;
            while (nameBegin > at && isName(text[nameBegin - 1]))
                --nameBegin;
            if (nameBegin < nameEnd)
                names.insert(text.substr(nameBegin, nameEnd - nameBegin));
            at = end;
        }
    }

    // The program of a pass whose binary waited: the binary, else the pass's text.
    static bool Link(const ID3DXEffect& effect, ID3DXEffect::Pass& pass)
    {
        // Needs the device's context current, which BeginPass sees to before it calls Ready.
        pass.program = FromBinary(pass.pending);
        if (!pass.program)
        {
            // These faults go no further: the caller only learns that the pass could not be made
            // ready.
            std::string errors;
            pass.program = FromText(pass.vertexText, pass.fragmentText, pass.what, errors);
        }
        // Cleared even when both ways failed. Ready then finds neither a program nor a binary and
        // refuses the pass at once instead of trying again at every BeginPass.
        pass.pending = {};
        pass.declared.clear();
        pass.vertexText.clear();
        pass.fragmentText.clear();
        if (!pass.program)
            return false;
        // From here on the active uniforms stand in for the declared names that were just cleared.
        ReadUniforms(effect, pass);
        return true;
    }

    // Returns 0 for an empty binary or one the driver does not accept. A driver may refuse a
    // binary at any time, for example after an update, so callers need the text to fall back on.
    static GLuint FromBinary(const ID3DXEffect::ProgramBinary& binary)
    {
        if (binary.bytes.empty())
            return 0;
        const GLuint program = glCreateProgram();
        glProgramBinary(program, binary.format, binary.bytes.data(), static_cast<GLsizei>(binary.bytes.size()));
        // glProgramBinary reports a refused binary through the link status, just as a failed link
        // would.
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok)
            return program;
        glDeleteProgram(program);
        return 0;
    }

    static GLuint FromText(const std::string& vertexText, const std::string& fragmentText, const std::string& what,
                           std::string& errors)
    {
        // Both shaders are compiled before either result is looked at, so that one attempt reports
        // the faults of both.
        const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexText, what + " vertex", errors);
        const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentText, what + " fragment", errors);
        if (!vertex || !fragment)
        {
            // One of the two may be 0, which glDeleteShader ignores.
            glDeleteShader(vertex);
            glDeleteShader(fragment);
            return 0;
        }
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Attribute locations take effect at the next link, so they have to be bound before
        // glLinkProgram. The fixed numbers let the same vertex layout serve every program.
        for (int location = 0; location < Platform::AttributeCount; ++location)
            glBindAttribLocation(program, static_cast<GLuint>(location), Platform::AttributeName(location));
        // Also has to come before the link: it asks the driver to keep a binary that
        // glGetProgramBinary can fetch later.
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        glLinkProgram(program);
        // An attached shader is only marked for deletion and goes when the program does, so this
        // is right whether or not the link worked.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        if (LinkStatus(program, what, errors))
            return program;
        glDeleteProgram(program);
        return 0;
    }

    // Records the location and type of each active uniform under its plain name and gives the
    // samplers their units. It leaves no program in use, so callers that want to draw have to
    // select theirs afterwards.
    static void ReadUniforms(const ID3DXEffect& effect, ID3DXEffect::Pass& pass)
    {
        GLint count = 0;
        glGetProgramiv(pass.program, GL_ACTIVE_UNIFORMS, &count);
        // glUniform1i below writes to the program in use, not to one passed to it.
        glUseProgram(pass.program);
        for (GLint i = 0; i < count; ++i)
        {
            char name[256] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(pass.program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            std::string text = name;
            // OpenGL names an array by its first element. Cutting the ending turns "weights[0]"
            // into "weights", the name that callers set.
            if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
                text.resize(text.size() - 3);
            const GLint location = glGetUniformLocation(pass.program, name);
            pass.uniforms[text] = ID3DXEffect::Uniform{location, type};
            // Samplers take the unit of their place in the effect's sampler list.
            for (size_t unit = 0; unit < effect.source.samplers.size(); ++unit)
                if (effect.source.samplers[unit].name == text)
                    glUniform1i(location, static_cast<GLint>(unit));
        }
        glUseProgram(0);
    }
};

ID3DXEffect::ID3DXEffect(IDirect3DDevice9* device) : device(device)
{
    // Held until the end of the destructor, so that the device outlives the effect's GL objects.
    device->AddRef();
}

ID3DXEffect::~ID3DXEffect()
{
    for (auto& [name, texture] : textures)
        if (texture)
            texture->Release();
    // Without the context the programs and sampler objects cannot be deleted and are left to go
    // with it. Passes still waiting for their link hold 0, which glDeleteProgram ignores.
    if (device->MakeCurrent())
    {
        for (const Technique& technique : techniques)
            for (const Pass& pass : technique.passes)
                glDeleteProgram(pass.program);
        if (!samplerObjects.empty())
            glDeleteSamplers(static_cast<GLsizei>(samplerObjects.size()), samplerObjects.data());
    }
    // Has to come last, as this may be the device's final reference and the steps above still use
    // it.
    device->Release();
}

// A handle is either the address of a technique's own name, as GetTechniqueByName returns it, or
// any string spelling that name. Addresses are tried first, then the characters. Such addresses
// hold only while the technique list does not grow or move, so nothing may be added to it once the
// effect is built.
const ID3DXEffect::Technique* ID3DXEffect::FindTechnique(D3DXHANDLE handle) const
{
    if (!handle)
        return nullptr;
    for (const Technique& technique : techniques)
        if (handle == technique.name.c_str())
            return &technique;
    for (const Technique& technique : techniques)
        if (technique.name == handle)
            return &technique;
    return nullptr;
}

D3DXHANDLE ID3DXEffect::GetTechniqueByName(const char* name)
{
    const Technique* technique = name ? FindTechnique(name) : nullptr;
    return technique ? technique->name.c_str() : nullptr;
}

HRESULT ID3DXEffect::SetTechnique(D3DXHANDLE handle)
{
    // Refused between Begin and End: the active pass index and the saved states belong to the
    // technique that was begun.
    const Technique* technique = FindTechnique(handle);
    if (!technique || begun)
        return D3DERR_INVALIDCALL;
    // One of this effect's own techniques, found through the lookup that serves the const calls.
    current = const_cast<Technique*>(technique);
    return D3D_OK;
}

// Links a waiting pass the first time it is needed. False means that the pass has no program and
// will not get one.
bool ID3DXEffect::Ready(Pass& pass)
{
    if (pass.program)
        return true;
    return !pass.pending.bytes.empty() && EffectBuilder::Link(*this, pass);
}

D3DXHANDLE ID3DXEffect::GetAnnotationByName(D3DXHANDLE object, const char* name)
{
    const Technique* technique = FindTechnique(object);
    if (!technique || !name)
        return nullptr;
    // The handle returned is the address of the annotation's own name. GetInt recognises it by
    // that address, which tells apart annotations of the same name in different techniques.
    for (const Annotation& annotation : technique->annotations)
        if (annotation.name == name)
            return annotation.name.c_str();
    return nullptr;
}

HRESULT ID3DXEffect::GetInt(D3DXHANDLE handle, int32_t* value)
{
    if (!handle || !value)
        return D3DERR_INVALIDCALL;
    for (const Technique& technique : techniques)
        for (const Annotation& annotation : technique.annotations)
            if (handle == annotation.name.c_str())
            {
                *value = annotation.value;
                return D3D_OK;
            }
    // Not an annotation's address, so the handle is read as a parameter name. A parameter that was
    // never set is an invalid call, and a float is cut towards zero: 2.7 reads as 2.
    const auto found = values.find(handle);
    if (found == values.end())
        return D3DERR_INVALIDCALL;
    *value = found->second.isInteger
                 ? found->second.integer
                 : static_cast<int32_t>(found->second.floats.empty() ? 0.0f : found->second.floats[0]);
    return D3D_OK;
}

HRESULT ID3DXEffect::Begin(UINT* passes, DWORD flags)
{
    // Without a SetTechnique call the first technique is used, and it stays current afterwards.
    if (!current && !techniques.empty())
        current = &techniques.front();
    if (!passes || flags != 0 || !current || begun)
        return D3DERR_INVALIDCALL;
    // Collects the present value of every state that any pass of the technique sets, before the
    // first pass changes one. Two passes that set the same state share one entry.
    saved.clear();
    for (const Pass& pass : current->passes)
        for (const auto& [state, value] : pass.states)
        {
            bool known = false;
            for (const auto& entry : saved)
                known = known || entry.first == state;
            DWORD old = 0;
            // A state the device cannot report is not saved, and End then leaves it as the last
            // pass set it.
            if (!known && device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &old) == D3D_OK)
                saved.emplace_back(state, old);
        }
    *passes = static_cast<UINT>(current->passes.size());
    begun = true;
    return D3D_OK;
}

HRESULT ID3DXEffect::BeginPass(UINT index)
{
    // The order matters: current is only looked into once begun has shown that there is one, and
    // the context has to be current before Ready may link.
    if (!begun || activePass >= 0 || index >= current->passes.size() || !device->MakeCurrent())
        return D3DERR_INVALIDCALL;
    Pass& pass = current->passes[index];
    // Checked before any render state is set, so a pass that cannot be built leaves the device as
    // it was.
    if (!Ready(pass))
        return D3DERR_INVALIDCALL;
    for (const auto& [state, value] : pass.states)
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    // Set before Upload, which finds the pass through it. The program likewise has to be in use
    // first, as uniforms are written to the current one.
    activePass = static_cast<int>(index);
    glUseProgram(pass.program);
    BindTextures();
    Upload();
    return D3D_OK;
}

HRESULT ID3DXEffect::EndPass()
{
    if (activePass < 0)
        return D3DERR_INVALIDCALL;
    // The program and render states stay in place. A state set by this pass therefore carries into
    // the next one unless that sets it too, and End puts it back.
    activePass = -1;
    return D3D_OK;
}

HRESULT ID3DXEffect::End()
{
    if (!begun)
        return D3DERR_INVALIDCALL;
    // Also closes a pass left open, since the active index is reset below.
    for (const auto& [state, value] : saved)
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    saved.clear();
    begun = false;
    activePass = -1;
    if (device->MakeCurrent())
        glUseProgram(0);
    return D3D_OK;
}

// Brings parameters changed since BeginPass to the GPU for the next draw of the same pass. The
// program is selected again because other code may have switched it in between.
HRESULT ID3DXEffect::CommitChanges()
{
    if (activePass < 0 || !device->MakeCurrent())
        return D3DERR_INVALIDCALL;
    glUseProgram(current->passes[static_cast<size_t>(activePass)].program);
    BindTextures();
    Upload();
    return D3D_OK;
}

// Sampler number i always goes to unit i, the unit ReadUniforms wrote into the program. A sampler
// without a texture gets 0, so that no texture from an earlier draw shows through.
void ID3DXEffect::BindTextures()
{
    for (size_t unit = 0; unit < source.samplers.size(); ++unit)
    {
        const auto found = textures.find(source.samplers[unit].name);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, found != textures.end() && found->second ? found->second->GetGLName() : 0);
        glBindSampler(static_cast<GLuint>(unit), samplerObjects[unit]);
    }
    glActiveTexture(GL_TEXTURE0);
}

void ID3DXEffect::Upload()
{
    const Pass& pass = current->passes[static_cast<size_t>(activePass)];
    for (const auto& [name, uniform] : pass.uniforms)
    {
        const auto found = values.find(name);
        // A uniform that was never set keeps the value the program already holds.
        if (found == values.end())
            continue;
        const Value& value = found->second;
        std::vector<float> f = value.floats;
        if (value.isInteger)
            f.assign(1, static_cast<float>(value.integer));
        // Padding to 16 floats, the size of a 4 by 4 matrix, means that each call below finds as
        // many as it reads. A single float 2 sent to a vec3 arrives as (2, 0, 0).
        f.resize(16, 0.0f);
        const GLint at = uniform.location;
        switch (uniform.type)
        {
        case GL_FLOAT:
            glUniform1f(at, f[0]);
            break;
        case GL_FLOAT_VEC2:
            glUniform2fv(at, 1, f.data());
            break;
        case GL_FLOAT_VEC3:
            glUniform3fv(at, 1, f.data());
            break;
        case GL_FLOAT_VEC4:
            glUniform4fv(at, 1, f.data());
            break;
        // Direct3D's rows become GLSL's columns' transposes, so that "p * M" reads as in D3DX.
        case GL_FLOAT_MAT3:
            // Reads nine floats packed three to a row, as SetValue stores them from 36 bytes.
            glUniformMatrix3fv(at, 1, GL_TRUE, f.data());
            break;
        case GL_FLOAT_MAT4:
            glUniformMatrix4fv(at, 1, GL_TRUE, f.data());
            break;
        case GL_INT:
        case GL_BOOL:
            glUniform1i(at, value.isInteger ? value.integer : static_cast<GLint>(f[0]));
            break;
        // Samplers end up here and need nothing, since their units were written when the program
        // was read.
        default:
            break;
        }
    }
}

// A linked pass answers by its active uniforms, a waiting one by the names its text declares.
bool ID3DXEffect::HasParameter(const std::string& name) const
{
    for (const Technique& technique : techniques)
        for (const Pass& pass : technique.passes)
            if (pass.uniforms.count(name) || pass.declared.count(name))
                return true;
    return false;
}

HRESULT ID3DXEffect::Store(D3DXHANDLE parameter, Value value)
{
    if (!parameter)
        return D3DERR_INVALIDCALL;
    // A name that no pass knows is dropped without an error, so callers may set parameters that a
    // given effect does not use. A stored value reaches the GPU at the next BeginPass or
    // CommitChanges.
    if (HasParameter(parameter))
        values[parameter] = std::move(value);
    return D3D_OK;
}

HRESULT ID3DXEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* value)
{
    if (!value)
        return D3DERR_INVALIDCALL;
    return Store(parameter, Value{{value->x, value->y, value->z, value->w}});
}

HRESULT ID3DXEffect::SetValue(D3DXHANDLE parameter, const void* data, UINT bytes)
{
    // Takes whole floats only, from one up to the 16 that Upload can pass on: 12 bytes make three
    // floats, while 10 or 68 are refused.
    if (!data || bytes % sizeof(float) != 0 || bytes == 0 || bytes > 64)
        return D3DERR_INVALIDCALL;
    Value value;
    value.floats.resize(bytes / sizeof(float));
    std::memcpy(value.floats.data(), data, bytes);
    return Store(parameter, std::move(value));
}

HRESULT ID3DXEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    // The 64 bytes of the matrix just fit SetValue's limit. Rows stay in Direct3D's order here and
    // are transposed in Upload.
    return SetValue(parameter, matrix->m, sizeof matrix->m);
}

HRESULT ID3DXEffect::SetFloat(D3DXHANDLE parameter, float value)
{
    return Store(parameter, Value{{value}});
}

HRESULT ID3DXEffect::SetInt(D3DXHANDLE parameter, int32_t value)
{
    // Kept as an integer, so that GetInt and integer uniforms get it back exactly. Float uniforms
    // get it converted.
    return Store(parameter, Value{{}, value, true});
}

HRESULT ID3DXEffect::SetTexture(D3DXHANDLE parameter, IDirect3DTexture9* texture)
{
    if (!parameter)
        return D3DERR_INVALIDCALL;
    bool sampler = false;
    for (const Platform::EffectSampler& described : source.samplers)
        sampler = sampler || described.name == parameter;
    // As with Store, a name the effect does not have counts as success and changes nothing.
    if (!sampler)
        return D3D_OK;
    IDirect3DTexture9*& slot = textures[parameter];
    // The new reference is taken before the old one is dropped. If the same texture is set again
    // and the slot holds its last reference, the other order would destroy it. A null texture just
    // empties the slot.
    if (texture)
        texture->AddRef();
    if (slot)
        slot->Release();
    slot = texture;
    return D3D_OK;
}

// Loss and reset leave the effect as it is: programs, sampler objects, textures and values are all
// kept.
HRESULT ID3DXEffect::OnLostDevice()
{
    return D3D_OK;
}

HRESULT ID3DXEffect::OnResetDevice()
{
    return D3D_OK;
}

// Gives one entry per pass in the order Build reads them, or an empty list when the context cannot
// be made current.
std::vector<ID3DXEffect::ProgramBinary> ID3DXEffect::GetProgramBinaries() const
{
    std::vector<ProgramBinary> binaries;
    if (!device->MakeCurrent())
        return binaries;
    for (const Technique& technique : techniques)
        for (const Pass& pass : technique.passes)
        {
            if (!pass.program)
            {
                // A pass not yet linked hands on the binary it was given, so saving an effect does
                // not force its links. The entry is empty if the link was tried and failed.
                binaries.push_back(pass.pending);
                continue;
            }
            ProgramBinary binary;
            GLint size = 0;
            glGetProgramiv(pass.program, GL_PROGRAM_BINARY_LENGTH, &size);
            // With no binary to be had from the driver the entry stays empty but keeps its place,
            // and Build makes that pass from its text.
            if (size > 0)
            {
                binary.bytes.resize(static_cast<size_t>(size));
                GLenum format = 0;
                glGetProgramBinary(pass.program, size, nullptr, &format, binary.bytes.data());
                binary.format = format;
            }
            binaries.push_back(std::move(binary));
        }
    return binaries;
}

// An effect whose passes all wait on binaries starts at 0 and gains one whenever a pass is begun
// for the first time.
int ID3DXEffect::LinkedPasses() const
{
    int count = 0;
    for (const Technique& technique : techniques)
        for (const Pass& pass : technique.passes)
            count += pass.program != 0 ? 1 : 0;
    return count;
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const D3DXMACRO*, void*, DWORD, void*,
                         ID3DXEffect** effect, ID3DXBuffer** errors)
{
    if (errors)
        *errors = nullptr;
    // The context is made current first, because both the search for linked programs and the build
    // depend on it.
    if (!device || !data || !effect || !device->MakeCurrent())
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    std::string text;
    std::vector<ID3DXEffect::ProgramBinary> binaries;
    bool hasBinaries = false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (Platform::LooksCompiled(bytes, length))
    {
        Platform::CompiledEffect compiled;
        if (!Platform::ReadCompiledEffect(bytes, length, compiled))
        {
            if (errors)
                *errors = ID3DXBuffer::MakeText("compiled effect fails its check");
            return D3DXERR_INVALIDDATA;
        }
        text = compiled.text;
        // A program binary is only good for the driver that made it. Under another one the
        // binaries are passed over and the programs built from the text, which a compiled effect
        // carries as well.
        hasBinaries = compiled.renderer == Platform::DriverIdentity();
        binaries = std::move(compiled.binaries);
    }
    else
        text.assign(reinterpret_cast<const char*>(bytes), length);

    std::vector<uint32_t> linked;
    {
        const std::lock_guard<std::mutex> lock(g_linkedLock);
        const auto found = g_linkedBuffers.find(data);
        // Programs are taken over only if the caller passes the whole of a compiler's output
        // buffer in place, not a copy, and in the context that linked them, where their numbers
        // have a meaning.
        if (found != g_linkedBuffers.end() && found->second->bytes.size() == length &&
            found->second->linkedContext == SDL_GL_GetCurrentContext())
        {
            linked = std::move(found->second->linkedPrograms);
            // With its list empty and its entry gone, the buffer's destructor has nothing left to
            // delete.
            found->second->linkedPrograms.clear();
            g_linkedBuffers.erase(found);
        }
    }
    std::string faults;
    ID3DXEffect* made = EffectBuilder::Make(device, text, hasBinaries ? &binaries : nullptr, linked, faults);
    // Deletes what no pass took, for example when the text did not parse. Those taken over are 0
    // by now and are ignored.
    for (const uint32_t program : linked)
        glDeleteProgram(program);
    if (!made)
    {
        if (errors)
            *errors = ID3DXBuffer::MakeText(faults);
        return D3DXERR_INVALIDDATA;
    }
    *effect = made;
    return D3D_OK;
}

namespace Platform
{
    namespace
    {
        EffectPreprocessor& installedPreprocessor()
        {
            // Made on first use, so a preprocessor can be installed even while other static
            // objects are being set up. It starts out empty, which CompileEffect treats as having
            // none.
            static EffectPreprocessor preprocessor;
            return preprocessor;
        }
    }

    // No lock guards this, so it must not run while another thread compiles an effect.
    void SetEffectPreprocessor(EffectPreprocessor preprocessor)
    {
        installedPreprocessor() = std::move(preprocessor);
    }

    int EffectShaderCompilations()
    {
        return g_shaderCompilations;
    }
}

HRESULT D3DXCreateEffectCompiler(const char* text, UINT length, const D3DXMACRO* defines, ID3DXInclude* include, DWORD,
                                 ID3DXEffectCompiler** compiler, ID3DXBuffer** errors)
{
    if (errors)
        *errors = nullptr;
    if (!text || !compiler)
        return D3DERR_INVALIDCALL;
    // Only gathers the input, so faults in the text do not show until CompileEffect.
    ID3DXEffectCompiler* made = new ID3DXEffectCompiler();
    made->text.assign(text, length);
    // The list ends at the first null name. A macro without a definition is kept with an empty
    // one.
    for (const D3DXMACRO* macro = defines; macro && macro->Name; ++macro)
        made->macros.emplace_back(macro->Name, macro->Definition ? macro->Definition : "");
    // Kept as a plain pointer, so the include handler has to live until CompileEffect is done.
    made->include = include;
    *compiler = made;
    return D3D_OK;
}

HRESULT ID3DXEffectCompiler::CompileEffect(DWORD, ID3DXBuffer** effect, ID3DXBuffer** errors)
{
    if (errors)
        *errors = nullptr;
    if (!effect)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    std::string faults;
    const auto open = [&](const std::string& name, std::string& out) {
        const void* data = nullptr;
        UINT bytes = 0;
        if (!include || include->Open(D3DXINC_LOCAL, name.c_str(), nullptr, &data, &bytes) != D3D_OK || !data)
        {
            faults += "cannot open include file " + name + "\n";
            return false;
        }
        // Copied before Close, after which the handler may free the data.
        out.assign(static_cast<const char*>(data), bytes);
        include->Close(data);
        return true;
    };
    const Platform::EffectPreprocessor& preprocessor = Platform::installedPreprocessor();
    Platform::CompiledEffect compiled;
    // With no preprocessor installed the text is parsed as it stands, and the macros and the
    // include handler are not used.
    compiled.text = preprocessor ? preprocessor(text, macros, open) : text;

    Platform::EffectSource source;
    bool ok = Platform::ParseEffectSource(compiled.text, source, faults);
    std::vector<uint32_t> linked;
    // Without a current context the result carries the text alone, which still counts as success.
    // The shaders are then not checked until an effect is created from it.
    if (ok && SDL_GL_GetCurrentContext())
    {
        compiled.renderer = Platform::DriverIdentity();
        for (const Platform::EffectTechnique& technique : source.techniques)
            for (const Platform::EffectPass& pass : technique.passes)
            {
                const GLuint program =
                    EffectBuilder::FromText(source.glsl.at(pass.vertex), source.glsl.at(pass.fragment),
                                            technique.name + "/" + pass.name, faults);
                // A failed pass does not end the loop, so the caller gets the faults of all passes
                // at once.
                ok = ok && program != 0;
                ID3DXEffect::ProgramBinary binary;
                GLint size = 0;
                if (program)
                    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &size);
                if (size > 0)
                {
                    binary.bytes.resize(static_cast<size_t>(size));
                    GLenum format = 0;
                    glGetProgramBinary(program, size, nullptr, &format, binary.bytes.data());
                    binary.format = format;
                }
                linked.push_back(program);
                // Added even when empty, so that the list stays in step with the passes.
                compiled.binaries.push_back(std::move(binary));
            }
    }
    // Does not depend on the outcome: an include that could not be opened adds a fault but does
    // not clear ok by itself.
    if (!faults.empty() && errors)
        *errors = ID3DXBuffer::MakeText(faults);
    if (!ok)
    {
        for (const uint32_t program : linked)
            glDeleteProgram(program);
        return D3DXERR_INVALIDDATA;
    }
    const std::vector<uint8_t> bytes = Platform::WriteCompiledEffect(compiled);
    ID3DXBuffer* output = ID3DXBuffer::Make(bytes.data(), bytes.size());
    if (!linked.empty())
    {
        output->linkedPrograms = std::move(linked);
        output->linkedContext = SDL_GL_GetCurrentContext();
        const std::lock_guard<std::mutex> lock(g_linkedLock);
        // The key is the address D3DXCreateEffect will be given as its data, so the bytes must not
        // be moved or resized while the entry stands.
        g_linkedBuffers[output->bytes.data()] = output;
    }
    *effect = output;
    return D3D_OK;
}
