/*
 * Reads one texture level back as floats by drawing it into a temporary float target and reading
 * that target's pixels. ReadTexture saves GL state, sets up the target and a small program, draws,
 * reads, then puts the saved state back and deletes its objects. It relies on the texture's
 * context being current.
 */
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"

#include <epoxy/gl.h>

#include <string>

namespace
{
    GLuint compile(GLenum kind, const char* source)
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    // Draws every texel of one level into a float target, one fragment per texel, so that the
    // values come out as the device samples them (with the format's swizzle) and unrounded.
    const char* const kVertex = R"(#version 330 core
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
})";

    // gl_FragCoord lies at pixel centres, so (0.5, 0.5) truncates to texel (0, 0) and (3.5, 1.5)
    // to (3, 1). texelFetch takes whole texel positions and does no filtering.
    const char* const kFragment = R"(#version 330 core
uniform sampler2D source;
uniform int level;
out vec4 colour;
void main()
{
    colour = texelFetch(source, ivec2(gl_FragCoord.xy), level);
})";
}

namespace Platform
{
    TexelImage ReadTexture(IDirect3DTexture9* texture, UINT level)
    {
        // A null texture, one without a GL name or a level that cannot be described gives back the
        // image as constructed, before any state is changed here.
        TexelImage image;
        D3DSURFACE_DESC description{};
        if (!texture || !texture->GetGLName() || FAILED(texture->GetLevelDesc(level, &description)))
            return image;
        image.width = static_cast<int>(description.Width);
        image.height = static_cast<int>(description.Height);
        // Four floats per texel: a level of 4 by 2 takes 32.
        image.rgba.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4, 0.0f);

        GLint previousFramebuffer = 0;
        GLint previousProgram = 0;
        GLint previousVertexArray = 0;
        GLint previousTexture = 0;
        GLint previousActive = 0;
        GLint viewport[4] = {};
        GLboolean colourMask[4] = {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVertexArray);
        // The active unit is read before the switch to unit 0, and the texture binding after it,
        // because that query answers for the active unit.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        const GLenum switches[] = {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE};
        GLboolean wasOn[5] = {};
        for (int i = 0; i < 5; ++i)
        {
            // Each of these could drop or blend fragments, and the target would then not hold the
            // plain texel values.
            wasOn[i] = glIsEnabled(switches[i]);
            glDisable(switches[i]);
        }

        GLuint target = 0;
        GLuint framebuffer = 0;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, image.width, image.height, 0, GL_RGBA, GL_FLOAT, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

        const GLuint vertex = compile(GL_VERTEX_SHADER, kVertex);
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragment);
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLuint vertexArray = 0;
        glGenVertexArrays(1, &vertexArray);

        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "source"), 0);
        glUniform1i(glGetUniformLocation(program, "level"), static_cast<GLint>(level));
        // Takes the place of the target, which was bound here to allocate it, so that the draw
        // samples the source and not the texture it draws into.
        glBindTexture(GL_TEXTURE_2D, texture->GetGLName());
        // A core profile refuses to draw without a vertex array bound, even though kVertex reads
        // no attributes.
        glBindVertexArray(vertexArray);
        glViewport(0, 0, image.width, image.height);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Vertex numbers 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3): one triangle
        // that covers the whole viewport, with no inner edge.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, image.rgba.data());

        glBindVertexArray(static_cast<GLuint>(previousVertexArray));
        glDeleteVertexArrays(1, &vertexArray);
        glUseProgram(static_cast<GLuint>(previousProgram));
        glDeleteProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        // Unit 0 is still active here, so its binding has to go back before the active unit does.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
        glActiveTexture(static_cast<GLenum>(previousActive));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        for (int i = 0; i < 5; ++i)
            if (wasOn[i])
                glEnable(switches[i]);
        return image;
    }
}
