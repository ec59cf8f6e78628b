// The time from exec to the interactive main menu: the game (the build's program, without an intro
// video, for a player who is known already) until it logs "main menu interactive after ... ms" at
// its first presented frame with the main menu active, against a bare program in the same rounds
// that opens the same SDL2 + OpenGL 3.3 window, reads the same start files with XML::Node::Load and
// presents one cleared frame. Rounds alternate the two; each side's figure is the wall time from
// fork to its ready mark, and the game's own figure (milliseconds since its statics were made) is
// shown beside it. Aims: at most 1.5 s, at most 1.5 times the bare program.
//   StartupTime [--first] [--unshipped] [--verbose] [--content FOLDER] [rounds]
//     (default 5 rounds; needs a display: Xvfb, or SDL_VIDEODRIVER=offscreen). --first empties the
//     save folder's effect cache before every start of the game, so that each is a first start;
//     --unshipped leaves out the compiled effects the build ships ("FXCache\" beside the program);
//     --content takes the game's program folder from FOLDER instead of this build's (to time
//     another build of the game in turns with this one); --verbose starts the game with its log at
//     L2, as builds that logged their load steps only there need, and pays for the texture lines
//     that level writes besides.
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point kStart = Clock::now();

    // The start files the game reads before its main menu, in its order.
    const wchar_t* const kStartFiles[] = {L"splash.spl",
                                          L"font*.fnt",
                                          L"texte*.lng",
                                          L"music.msc",
                                          L"cursor.tex",
                                          L"input*.put",
                                          L"cursor.cur",
                                          L"menu*.mnu",
                                          L"unlocks*.unl",
                                          L"story*.str",
                                          L"map*.map",
                                          L"minigames*.mini",
                                          L"tutorial*.tut",
                                          L"achivement*.acv",
                                          L"postprocess.pp",
                                          L"level\\categories*.cat",
                                          L"backgrounds*.bg",
                                          L"Stones*.stn",
                                          L"propertys.cfg",
                                          L"partikel\\partikel.par",
                                          L"default_propertys.cfg",
                                          L"gamestyle.sty"};

    constexpr const char* kReady = "main menu interactive after ";

    // The bare program: the same window and the same files, one cleared frame, its milliseconds.
    int Bare(const std::string& folder)
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return 2;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* const window = SDL_CreateWindow("StartupTime", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                                    1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context)
            return 3;
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        Engine::FileSystems::Mount(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0,
                                                            std::wstring(folder.begin(), folder.end()), false));
        size_t files = 0;
        for (const wchar_t* pattern : kStartFiles)
            for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(pattern, 0))
            {
                Engine::XML::Node node;
                files += node.Load(entry, false) ? 1 : 0;
            }
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        glFinish();
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count();
        std::printf("bare ready after %lld ms (%zu files)\n", ms, files);
        std::fflush(stdout);
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
    }

    std::string ReadAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The game's folder of its own: the executable linked hard (it finds its folder by its own
    // path), every other entry of the build's program folder linked, no intro video, the shipped
    // Init.ini (the load steps and the interactive menu are logged at its level) or one at L2,
    // empty Logs.
    std::filesystem::path MakeProgramFolder(const std::filesystem::path& content, const std::filesystem::path& root,
                                            bool shippedEffects, bool verbose)
    {
        namespace fs = std::filesystem;
        fs::create_directories(root / "Logs");
        for (const fs::directory_entry& entry : fs::directory_iterator(content))
        {
            const std::string name = entry.path().filename().string();
            if (name == "Logs" || name == "Init.ini" || name == "intro.wmv" || name == "Mahjongg" ||
                (name == "FXCache" && !shippedEffects))
                continue;
            fs::create_symlink(fs::absolute(entry.path()), root / name);
        }
        fs::create_hard_link(content / "Mahjongg", root / "Mahjongg");
        std::string init = ReadAll(content / "Init.ini");
        const std::string quiet = "LOG_INFO=\"L0\"";
        const size_t at = init.find(quiet);
        if (verbose && at != std::string::npos)
            init.replace(at, quiet.size(), "LOG_INFO=\"L2\"");
        std::ofstream(root / "Init.ini", std::ios::binary) << init;
        return root / "Mahjongg";
    }

    struct Run
    {
        double wallMs = -1.0;
        long long ownMs = -1;
    };

    // Starts argv in folder with home as the player's home and waits until ready() gives the
    // program's own figure (then the program is ended) or the program ends.
    template <class Ready>
    Run Measure(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                const std::filesystem::path& home, const std::filesystem::path& output, Ready ready)
    {
        // A mark left by the round before must not count for this one.
        std::filesystem::remove(output);
        const Clock::time_point start = Clock::now();
        const pid_t child = fork();
        if (child == 0)
        {
            if (chdir(folder.c_str()) != 0)
                _exit(120);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            std::FILE* const out = std::freopen(output.c_str(), "w", stdout);
            (void)out;
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(121);
        }
        Run run;
        for (;;)
        {
            const long long own = ready();
            if (own >= 0)
            {
                run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                run.ownMs = own;
                break;
            }
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                return run;
            if (Clock::now() - start > std::chrono::seconds(60))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        return run;
    }

    long long NumberAfter(const std::string& text, const std::string& mark)
    {
        const size_t at = text.find(mark);
        return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + mark.size());
    }

    double Median(std::vector<double> values)
    {
        if (values.empty())
            return -1.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
}

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc >= 3 && std::string(argv[1]) == "--bare")
        return Bare(argv[2]);
    bool firstStarts = false;
    bool shippedEffects = true;
    bool verbose = false;
    int rounds = 5;
    fs::path content = fs::absolute(MAHJONGG_CONTENT_DIR);
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--content" && i + 1 < argc)
            content = fs::absolute(argv[++i]);
        else if (argument == "--first")
            firstStarts = true;
        else if (argument == "--unshipped")
            shippedEffects = false;
        else if (argument == "--verbose")
            verbose = true;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    if (!fs::exists(content / "Mahjongg"))
    {
        std::fprintf(stderr, "StartupTime: no program in %s (build the target Mahjongg)\n", content.c_str());
        return 1;
    }
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path scratch = fs::temp_directory_path() / ("mahjongg_startup_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    const fs::path program = MakeProgramFolder(content, scratch / "program", shippedEffects, verbose);
    // A player who has been here before and has put the tutorial away: no welcome, no name to type.
    const fs::path home = scratch / "home";
    fs::create_directories(home / "data" / "Mahjongg");
    std::ofstream(home / "data" / "Mahjongg" / "profile.prf", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PROFILMANAGER><PROFIL><NAME> \"|Player|\" </NAME>"
           "<VALUE NAME=\"SHOW_TUTORIALS\" VALUE=\"0\"/></PROFIL><ACTIVE_PROFIL> \"|Player|\" </ACTIVE_PROFIL></PROFILMANAGER>";
    // One start before the rounds fills the effect cache and the system's file cache for both.
    std::vector<double> game, bare, own;
    for (int round = -1; round < rounds; ++round)
    {
        fs::remove_all(scratch / "program" / "Logs");
        fs::create_directories(scratch / "program" / "Logs");
        if (firstStarts)
            fs::remove_all(home / "data" / "Mahjongg" / "FXCache");
        const fs::path log = scratch / "program" / "Logs" / "log.log";
        const Run played = Measure({program.string()}, scratch / "program", home, scratch / "game.out",
                                   [&log] { return NumberAfter(ReadAll(log), kReady); });
        const fs::path out = scratch / "bare.out";
        const Run plain = Measure({self.string(), "--bare", (scratch / "program").string() + "/"}, scratch / "program",
                                  home, out, [&out] { return NumberAfter(ReadAll(out), "bare ready after "); });
        if (played.wallMs < 0.0 || plain.wallMs < 0.0)
        {
            std::fprintf(stderr, "StartupTime: round %d did not reach its mark (game %.0f, bare %.0f)\n", round,
                         played.wallMs, plain.wallMs);
            fs::remove_all(scratch);
            return 1;
        }
        if (round < 0)
            continue;
        game.push_back(played.wallMs);
        own.push_back(static_cast<double>(played.ownMs));
        bare.push_back(plain.wallMs);
        std::printf("round %d: game %.0f ms (its own count %lld ms), bare %.0f ms\n", round + 1, played.wallMs,
                    played.ownMs, plain.wallMs);
        // Out before the next fork, or the children take the buffered lines with them.
        std::fflush(stdout);
    }
    const double g = Median(game), b = Median(bare);
    std::printf("median of %d rounds: game %.0f ms (own count %.0f ms), bare %.0f ms, game/bare %.2f\n", rounds, g,
                Median(own), b, b > 0.0 ? g / b : 0.0);
    std::printf("aims: at most 1500 ms (%s), at most 1.5 x bare (%s)\n", g <= 1500.0 ? "met" : "missed",
                b > 0.0 && g / b <= 1.5 ? "met" : "missed");
    fs::remove_all(scratch);
    return 0;
}
