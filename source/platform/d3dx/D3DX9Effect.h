#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/RefCounted.h"
#include "platform/d3dx/EffectSource.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class IDirect3DDevice9;
class IDirect3DTexture9;
class ID3DXEffect;

// Stand-in for D3DX effects on GLSL programs (the source format is in EffectSource.h).

// A technique, annotation or parameter: the engine passes parameter names, the effect hands out
// pointers to its own techniques and annotations.
using D3DXHANDLE = const char*;

struct D3DXMACRO
{
    const char* Name;
    const char* Definition;
};

struct D3DXVECTOR4
{
    float x, y, z, w;
};

// Row-major; applied to row vectors (p * M), also on the GLSL side.
struct D3DXMATRIX
{
    float m[4][4];
};

constexpr DWORD D3DXFX_NOT_CLONEABLE = 0x00000800;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x00008000;
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760b59u);

class ID3DXBuffer : public Platform::RefCounted<ID3DXBuffer>
{
public:
    void* GetBufferPointer() { return bytes.data(); }
    DWORD GetBufferSize() const { return static_cast<DWORD>(bytes.size()); }

    // Made by the layer; the bytes are copied.
    static ID3DXBuffer* Make(const void* data, size_t size);
    // Text with its terminating zero, as D3DX's error buffers hold it.
    static ID3DXBuffer* MakeText(const std::string& text);

private:
    friend class Platform::RefCounted<ID3DXBuffer>;
    friend class ID3DXEffectCompiler;
    friend HRESULT D3DXCreateEffect(IDirect3DDevice9*, const void*, UINT, const D3DXMACRO*, void*, DWORD, void*,
                                    ID3DXEffect**, ID3DXBuffer**);
    ID3DXBuffer() = default;
    ~ID3DXBuffer();
    std::vector<uint8_t> bytes;
    // The programs the effect compiler linked for these bytes, in pass order, and their context:
    // D3DXCreateEffect takes them over when it is handed these very bytes in that context, so that
    // a first start links each program once. Whatever is not taken goes with the buffer.
    std::vector<uint32_t> linkedPrograms;
    void* linkedContext = nullptr;
};

class ID3DXEffect : public Platform::RefCounted<ID3DXEffect>
{
public:
    D3DXHANDLE GetTechniqueByName(const char* name);
    HRESULT SetTechnique(D3DXHANDLE technique);
    // An annotation of a technique (object given by its handle or name).
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name);
    HRESULT GetInt(D3DXHANDLE handle, int32_t* value);

    // Saves the render states the technique's passes set; flags must be 0.
    HRESULT Begin(UINT* passes, DWORD flags);
    // Makes the pass's program current, sets its states, binds textures and hands it the values.
    HRESULT BeginPass(UINT pass);
    HRESULT EndPass();
    // Puts the saved render states back.
    HRESULT End();
    // Hands the values set since BeginPass to the current pass's program.
    HRESULT CommitChanges();

    // Setting a parameter no program of the effect has does nothing (D3D_OK).
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* value);
    // 4, 8, 12 and 16 bytes of floats, or 36 bytes of a 3 x 3 matrix.
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes);
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* value);
    HRESULT SetFloat(D3DXHANDLE parameter, float value);
    HRESULT SetInt(D3DXHANDLE parameter, int32_t value);
    // Binds the texture unit of the sampler of that name; null unbinds.
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DTexture9* texture);

    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

    // For the layer and tests: whether some pass's program has a uniform of that name.
    bool HasParameter(const std::string& name) const;
    // The program binaries of the passes, in technique and pass order, with the driver's format.
    struct ProgramBinary
    {
        uint32_t format = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<ProgramBinary> GetProgramBinaries() const;
    // For tests: how many passes have a program in the driver now.
    int LinkedPasses() const;

private:
    friend class Platform::RefCounted<ID3DXEffect>;
    friend struct EffectBuilder;

    struct Uniform
    {
        int location = -1;
        uint32_t type = 0;
    };

    struct Pass
    {
        uint32_t program = 0;
        std::map<std::string, Uniform> uniforms;
        std::vector<std::pair<uint32_t, uint32_t>> states;
        // A pass given this driver's binary loads it when it first begins: the driver keeps a
        // program's code and state (about a megabyte under llvmpipe) from the moment it is
        // linked, and most effects of a screen never draw on it. Until then the parameters are
        // those the pass's GLSL declares, and the stage texts stay for a binary the driver refuses.
        ProgramBinary pending;
        std::set<std::string> declared;
        std::string vertexText;
        std::string fragmentText;
        std::string what;
    };

    struct Annotation
    {
        std::string name;
        int32_t value = 0;
    };

    struct Technique
    {
        std::string name;
        std::deque<Annotation> annotations;
        std::vector<Pass> passes;
    };

    struct Value
    {
        std::vector<float> floats;
        int32_t integer = 0;
        bool isInteger = false;
    };

    explicit ID3DXEffect(IDirect3DDevice9* device);
    ~ID3DXEffect();

    const Technique* FindTechnique(D3DXHANDLE handle) const;
    // Builds a pass whose program waits for its first use; false when it can not be built.
    bool Ready(Pass& pass);
    void Upload();
    void BindTextures();
    HRESULT Store(D3DXHANDLE parameter, Value value);

    IDirect3DDevice9* device;
    Platform::EffectSource source;
    std::deque<Technique> techniques;
    std::vector<uint32_t> samplerObjects;
    std::map<std::string, Value> values;
    std::map<std::string, IDirect3DTexture9*> textures;
    Technique* current = nullptr;
    bool begun = false;
    int activePass = -1;
    std::vector<std::pair<uint32_t, DWORD>> saved;
};

enum D3DXINCLUDE_TYPE : uint32_t
{
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1,
};

// What the compiler asks for the text of an #include.
class ID3DXInclude
{
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData, const void** data,
                         UINT* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ~ID3DXInclude() = default;
};

constexpr DWORD D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY = 0x00001000;

class ID3DXEffectCompiler : public Platform::RefCounted<ID3DXEffectCompiler>
{
public:
    // Resolves includes and macros, reads the wrapper and compiles and links every pass in the
    // current OpenGL context. The output is the layer's compiled form (EffectBinary.h) with the
    // resolved text and, where the driver hands them out, each pass's program binary.
    HRESULT CompileEffect(DWORD flags, ID3DXBuffer** effect, ID3DXBuffer** errors);

private:
    friend class Platform::RefCounted<ID3DXEffectCompiler>;
    friend HRESULT D3DXCreateEffectCompiler(const char*, UINT, const D3DXMACRO*, ID3DXInclude*, DWORD,
                                            ID3DXEffectCompiler**, ID3DXBuffer**);
    ID3DXEffectCompiler() = default;
    ~ID3DXEffectCompiler() = default;

    std::string text;
    std::vector<std::pair<std::string, std::string>> macros;
    ID3DXInclude* include = nullptr;
};

// The include interface is only called while CompileEffect runs.
HRESULT D3DXCreateEffectCompiler(const char* text, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
                                 DWORD flags, ID3DXEffectCompiler** compiler, ID3DXBuffer** errors);

namespace Platform
{
    using EffectIncludeOpener = std::function<bool(const std::string& name, std::string& text)>;
    // Resolves #include through open, the conditionals, #define and #undef, and replaces the
    // macros (later pairs over earlier ones).
    using EffectPreprocessor = std::function<std::string(const std::string& text,
                                                         const std::vector<std::pair<std::string, std::string>>& macros,
                                                         const EffectIncludeOpener& open)>;

    // The effect compiler's preprocessor; the renderer back end installs the engine's. Without
    // one the compiler takes the text as it stands.
    void SetEffectPreprocessor(EffectPreprocessor preprocessor);

    // How many GLSL shaders the effect layer has compiled in this process (for tests: an effect
    // made from program binaries compiles none).
    int EffectShaderCompilations();
}

// Source text (EffectSource.h), or the output of ID3DXEffectCompiler::CompileEffect. Compiled
// bytes that fail their check are refused with D3DXERR_INVALIDDATA; the compiler's own output
// buffer hands over the programs it linked, other compiled bytes their program binaries when the
// driver's renderer and version match, else their text is compiled. Source text is
// taken as it is: includes and macros belong to the compiler. Compile and link errors, with the
// driver's info log, go to errors.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const D3DXMACRO* defines,
                         void* include, DWORD flags, void* pool, ID3DXEffect** effect, ID3DXBuffer** errors);
