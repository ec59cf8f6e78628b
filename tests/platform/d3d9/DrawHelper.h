#pragma once

#include <epoxy/gl.h>

#include <array>
#include <vector>

// Draws flat-coloured triangles straight through OpenGL in the current context, the way the
// layer's drawing code does: positions in Direct3D's clip space (y up, the top row at y = +1,
// depth 0 to 1), y negated and depth widened to OpenGL's -1 to 1 at the end of the vertex stage.
namespace TestSupport
{
    class FlatTriangles
    {
    public:
        FlatTriangles()
        {
            program = glCreateProgram();
            attach(GL_VERTEX_SHADER,
                   "#version 330 core\n"
                   "layout(location = 0) in vec3 position;\n"
                   "void main() { gl_Position = vec4(position.x, -position.y, 2.0 * position.z - 1.0, 1.0); }\n");
            attach(GL_FRAGMENT_SHADER, "#version 330 core\n"
                                       "uniform vec4 colour;\n"
                                       "out vec4 result;\n"
                                       "void main() { result = colour; }\n");
            glLinkProgram(program);
            glGenVertexArrays(1, &vertexArray);
            glGenBuffers(1, &buffer);
        }

        ~FlatTriangles()
        {
            glDeleteBuffers(1, &buffer);
            glDeleteVertexArrays(1, &vertexArray);
            glDeleteProgram(program);
        }

        FlatTriangles(const FlatTriangles&) = delete;
        FlatTriangles& operator=(const FlatTriangles&) = delete;

        bool Linked() const
        {
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            return linked != 0;
        }

        // x, y, z per corner, three corners per triangle.
        void Draw(const std::vector<float>& corners, const std::array<float, 4>& colour)
        {
            glUseProgram(program);
            glUniform4fv(glGetUniformLocation(program, "colour"), 1, colour.data());
            glBindVertexArray(vertexArray);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(),
                         GL_STREAM_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners.size() / 3));
            glFinish();
        }

        // The whole target as two triangles, clockwise on the screen, at depth z.
        void DrawFullScreen(float z, const std::array<float, 4>& colour)
        {
            Draw({-1, 1, z, 1, 1, z, -1, -1, z, 1, 1, z, 1, -1, z, -1, -1, z}, colour);
        }

    private:
        void attach(GLenum kind, const char* source)
        {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }

        GLuint program = 0;
        GLuint vertexArray = 0;
        GLuint buffer = 0;
    };

    // The top-left quarter's corner triangle: clockwise on the screen as listed, counter-clockwise
    // when reversed.
    inline const std::vector<float> kTopLeftClockwise = {-1, 1, 0.5f, 0, 1, 0.5f, -1, 0, 0.5f};
    inline const std::vector<float> kTopLeftCounterClockwise = {-1, 1, 0.5f, -1, 0, 0.5f, 0, 1, 0.5f};
}
