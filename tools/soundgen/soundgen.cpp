// Synthesises the game's sound effects and the music loop as 16-bit PCM WAV files:
//   soundgen <folder> [<test folder>]
// The folder gets match_a.wav and match_b.wav (the two pair chimes, mono and stereo), click.wav,
// sparkle_a.wav and sparkle_b.wav (the glittering of a flying particle), pop.wav (a particle
// bursting), the level's cues no_match.wav, abdecken.wav, tipp.wav, undo.wav, mix.wav and
// no_moves.wav, whoosh.wav (a screen sliding in), and music.wav and music_calm.wav (the loops,
// which the build encodes to MP3); the test folder gets
// blip.wav, a short stereo tone that the build encodes for the streaming tests.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    struct Sound
    {
        unsigned rate;
        unsigned channels;
        std::vector<int16_t> samples; // interleaved
    };

    void put16(std::ofstream& out, uint16_t v)
    {
        const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
        out.write(bytes, 2);
    }

    void put32(std::ofstream& out, uint32_t v)
    {
        put16(out, uint16_t(v & 0xFFFF));
        put16(out, uint16_t(v >> 16));
    }

    bool write(const std::string& path, const Sound& sound)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const uint32_t dataSize = uint32_t(sound.samples.size() * 2);
        out.write("RIFF", 4);
        put32(out, 36 + dataSize);
        out.write("WAVE", 4);
        out.write("fmt ", 4);
        put32(out, 16);
        put16(out, 1);
        put16(out, uint16_t(sound.channels));
        put32(out, sound.rate);
        put32(out, sound.rate * sound.channels * 2);
        put16(out, uint16_t(sound.channels * 2));
        put16(out, 16);
        out.write("data", 4);
        put32(out, dataSize);
        for (const int16_t s : sound.samples)
            put16(out, uint16_t(s));
        return bool(out);
    }

    int16_t clip(double v)
    {
        v = std::fmax(-1.0, std::fmin(1.0, v));
        return int16_t(std::lround(v * 32767.0));
    }

    // A bell-like chime: a few partials that die away, with a soft attack.
    Sound chime(unsigned channels, double seconds, double base, const std::vector<double>& partials)
    {
        Sound sound{44100, channels, {}};
        const unsigned frames = unsigned(seconds * sound.rate);
        for (unsigned i = 0; i < frames; ++i)
        {
            const double t = double(i) / sound.rate;
            const double attack = std::fmin(1.0, t / 0.004);
            const double decay = std::exp(-t * 9.0);
            double v = 0.0;
            for (size_t p = 0; p < partials.size(); ++p)
                v += std::sin(2.0 * kPi * base * partials[p] * t) / double(p + 1);
            v *= 0.45 * attack * decay;
            for (unsigned c = 0; c < channels; ++c)
                sound.samples.push_back(clip(c == 0 ? v : v * 0.8));
        }
        return sound;
    }

    // A short tick: a decaying burst of a high tone.
    Sound click()
    {
        Sound sound{22050, 1, {}};
        const unsigned frames = sound.rate / 50;
        for (unsigned i = 0; i < frames; ++i)
        {
            const double t = double(i) / sound.rate;
            sound.samples.push_back(clip(0.5 * std::exp(-t * 300.0) * std::sin(2.0 * kPi * 3000.0 * t)));
        }
        return sound;
    }

    // A glitter: short high pings at irregular times, each from a tone of its own, dying away
    // over the whole sound. seed picks the times and tones.
    Sound sparkle(unsigned seed)
    {
        Sound sound{44100, 1, {}};
        const double seconds = 0.45;
        const unsigned frames = unsigned(seconds * sound.rate);
        sound.samples.assign(frames, 0);
        std::vector<double> mix(frames, 0.0);
        unsigned state = seed;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return double(state >> 8) / double(1u << 24);
        };
        for (int ping = 0; ping < 9; ++ping)
        {
            const double start = next() * (seconds - 0.08);
            const double tone = 2600.0 + next() * 3200.0;
            const double level = 0.35 * std::exp(-start * 5.0);
            const unsigned first = unsigned(start * sound.rate);
            for (unsigned i = first; i < frames; ++i)
            {
                const double t = double(i - first) / sound.rate;
                mix[i] += level * std::exp(-t * 60.0) * std::sin(2.0 * kPi * tone * t);
            }
        }
        for (unsigned i = 0; i < frames; ++i)
            sound.samples[i] = clip(mix[i]);
        return sound;
    }

    // A soft pop: a tone that falls fast in pitch under a short decay.
    Sound pop()
    {
        Sound sound{44100, 1, {}};
        const unsigned frames = sound.rate * 12 / 100;
        double phase = 0.0;
        for (unsigned i = 0; i < frames; ++i)
        {
            const double t = double(i) / sound.rate;
            const double frequency = 180.0 + 700.0 * std::exp(-t * 45.0);
            phase += 2.0 * kPi * frequency / sound.rate;
            const double attack = std::fmin(1.0, t / 0.002);
            sound.samples.push_back(clip(0.6 * attack * std::exp(-t * 35.0) * std::sin(phase)));
        }
        return sound;
    }

    // Four bars of soft arpeggiated chords that end where they begin, so the loop has no seam.
    // notesPerBar sets the pace, toneLevel how far the arpeggio stands out of the pad.
    Sound music(double seconds, int notesPerBar = 6, double toneLevel = 0.35)
    {
        Sound sound{44100, 2, {}};
        const double chords[4][3] = {
            {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
        const unsigned frames = unsigned(seconds * sound.rate);
        const double bar = seconds / 4.0;
        const double note = bar / notesPerBar;
        for (unsigned i = 0; i < frames; ++i)
        {
            const double t = double(i) / sound.rate;
            const int chord = std::min(3, int(t / bar));
            const double inNote = std::fmod(t, note);
            const int step = int(std::fmod(t, bar) / note) % 3;
            const double tone = std::sin(2.0 * kPi * chords[chord][step] * t) * std::exp(-inNote * 6.0);
            const double pad =
                (std::sin(2.0 * kPi * chords[chord][0] * 0.5 * t) + std::sin(2.0 * kPi * chords[chord][2] * 0.5 * t)) *
                0.12;
            // Fades of 10 ms at both ends keep the loop point click-free.
            const double edge = std::fmin(1.0, std::fmin(t, seconds - t) / 0.01);
            const double left = (toneLevel * tone + pad) * edge;
            const double right = (toneLevel * 0.7 * tone + pad * 1.1) * edge;
            sound.samples.push_back(clip(left));
            sound.samples.push_back(clip(right));
        }
        return sound;
    }

    // Tones whose pitch glides from one frequency to another under an even fade, one after the
    // other.
    Sound glides(const std::vector<std::pair<double, double>>& steps, double stepSeconds, double level)
    {
        Sound sound{44100, 1, {}};
        const unsigned frames = unsigned(stepSeconds * sound.rate);
        double phase = 0.0;
        for (const auto& [from, to] : steps)
            for (unsigned i = 0; i < frames; ++i)
            {
                const double u = double(i) / frames;
                phase += 2.0 * kPi * (from + (to - from) * u) / sound.rate;
                const double edge = std::fmin(1.0, std::fmin(u, 1.0 - u) / 0.05);
                const double v = std::sin(phase) + 0.3 * std::sin(2.0 * phase);
                sound.samples.push_back(clip(level * edge * v));
            }
        return sound;
    }

    // Noise through a one-pole low-pass whose corner sweeps from one frequency to another: a
    // whoosh up or down.
    Sound sweep(double seconds, double from, double to, double level)
    {
        Sound sound{44100, 1, {}};
        const unsigned frames = unsigned(seconds * sound.rate);
        unsigned state = 12345u;
        double low = 0.0;
        for (unsigned i = 0; i < frames; ++i)
        {
            const double u = double(i) / frames;
            state = state * 1664525u + 1013904223u;
            const double noise = double(state >> 8) / double(1u << 23) - 1.0;
            const double corner = from * std::pow(to / from, u);
            const double k = 1.0 - std::exp(-2.0 * kPi * corner / sound.rate);
            low += k * (noise - low);
            const double envelope = std::sin(kPi * u);
            sound.samples.push_back(clip(level * 2.5 * envelope * low));
        }
        return sound;
    }

    // A dull buzz of two low tones a little apart, which beat against each other.
    Sound buzz()
    {
        Sound sound{44100, 1, {}};
        const unsigned frames = sound.rate * 22 / 100;
        for (unsigned i = 0; i < frames; ++i)
        {
            const double t = double(i) / sound.rate;
            const double edge = std::fmin(1.0, std::fmin(t, 0.22 - t) / 0.01);
            const double v = std::sin(2.0 * kPi * 140.0 * t) + std::sin(2.0 * kPi * 147.0 * t);
            sound.samples.push_back(clip(0.25 * edge * v));
        }
        return sound;
    }

    // A purr: a low rumble whose loudness rises and falls with the breath, twice.
    Sound purr()
    {
        Sound sound{44100, 1, {}};
        const unsigned frames = sound.rate * 12 / 10;
        unsigned state = 777u;
        double low = 0.0;
        for (unsigned i = 0; i < frames; ++i)
        {
            const double t = double(i) / sound.rate;
            state = state * 1664525u + 1013904223u;
            const double noise = double(state >> 8) / double(1u << 23) - 1.0;
            low += 0.02 * (noise - low);
            const double pulse = 0.5 + 0.5 * std::sin(2.0 * kPi * 24.0 * t);
            const double breath = std::sin(kPi * std::fmod(t, 0.6) / 0.6);
            sound.samples.push_back(clip(2.5 * breath * pulse * low + 0.08 * breath * std::sin(2.0 * kPi * 70.0 * t)));
        }
        return sound;
    }

    // A soft ratchet: a few muffled ticks, each a low knock under a faint high edge.
    Sound ratchet(unsigned ticks, double gap)
    {
        Sound sound{44100, 1, {}};
        const unsigned frames = unsigned((ticks * gap + 0.04) * sound.rate);
        sound.samples.assign(frames, 0);
        std::vector<double> mix(frames, 0.0);
        for (unsigned tick = 0; tick < ticks; ++tick)
        {
            const unsigned first = unsigned(tick * gap * sound.rate);
            const double level = 0.4 * (1.0 - 0.15 * tick);
            for (unsigned i = first; i < frames; ++i)
            {
                const double t = double(i - first) / sound.rate;
                mix[i] += level * std::exp(-t * 180.0) *
                          (std::sin(2.0 * kPi * 420.0 * t) + 0.3 * std::sin(2.0 * kPi * 2300.0 * t));
            }
        }
        for (unsigned i = 0; i < frames; ++i)
            sound.samples[i] = clip(mix[i]);
        return sound;
    }

    // A wooden knock under a short chime: a piece or disc settling in its place.
    Sound settle(double base)
    {
        Sound sound = chime(1, 0.4, base, {1.0, 2.0, 2.98});
        for (size_t i = 0; i < sound.samples.size(); ++i)
        {
            const double t = double(i) / sound.rate;
            const double knock = 0.45 * std::exp(-t * 90.0) * std::sin(2.0 * kPi * 180.0 * t);
            sound.samples[i] = clip(sound.samples[i] / 32767.0 * 0.7 + knock);
        }
        return sound;
    }

    Sound blip()
    {
        Sound sound{44100, 2, {}};
        const unsigned frames = sound.rate * 15 / 100;
        for (unsigned i = 0; i < frames; ++i)
        {
            const double v = 0.4 * std::sin(2.0 * kPi * 440.0 * double(i) / sound.rate);
            sound.samples.push_back(clip(v));
            sound.samples.push_back(clip(v));
        }
        return sound;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: soundgen <folder> [<test folder>]\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    bool ok = write(folder + "match_a.wav", chime(1, 0.3, 880.0, {1.0, 2.0, 3.01}));
    ok = write(folder + "match_b.wav", chime(2, 0.3, 1046.5, {1.0, 1.5, 2.0})) && ok;
    ok = write(folder + "click.wav", click()) && ok;
    ok = write(folder + "sparkle_a.wav", sparkle(11)) && ok;
    ok = write(folder + "sparkle_b.wav", sparkle(29)) && ok;
    ok = write(folder + "pop.wav", pop()) && ok;
    ok = write(folder + "no_match.wav", buzz()) && ok;
    ok = write(folder + "abdecken.wav", sweep(0.35, 4000.0, 300.0, 0.5)) && ok;
    ok = write(folder + "tipp.wav", glides({{660.0, 660.0}, {990.0, 990.0}}, 0.12, 0.35)) && ok;
    ok = write(folder + "undo.wav", glides({{700.0, 350.0}}, 0.25, 0.35)) && ok;
    ok = write(folder + "mix.wav", sweep(0.6, 250.0, 5000.0, 0.5)) && ok;
    ok = write(folder + "no_moves.wav", glides({{392.0, 392.0}, {330.0, 330.0}, {262.0, 250.0}}, 0.18, 0.35)) && ok;
    ok = write(folder + "music.wav", music(4.0)) && ok;
    // The level's loop: slower and quieter, so that it stays behind the board.
    ok = write(folder + "music_calm.wav", music(8.0, 3, 0.2)) && ok;
    ok = write(folder + "whoosh.wav", sweep(0.3, 500.0, 3500.0, 0.35)) && ok;
    // The minigames: three chimes for a found object, a rising and a falling end, a purr.
    ok = write(folder + "found_1.wav", chime(1, 0.35, 1318.5, {1.0, 2.0, 3.0})) && ok;
    ok = write(folder + "found_2.wav", chime(1, 0.35, 1568.0, {1.0, 2.0, 2.76})) && ok;
    ok = write(folder + "found_3.wav", chime(1, 0.35, 1760.0, {1.0, 1.5, 3.0})) && ok;
    ok = write(folder + "mg_win.wav",
               glides({{523.3, 523.3}, {659.3, 659.3}, {784.0, 784.0}, {1046.5, 1046.5}}, 0.16, 0.35)) &&
         ok;
    ok = write(folder + "mg_fail.wav", glides({{440.0, 415.3}, {349.2, 330.0}, {261.6, 220.0}}, 0.2, 0.35)) && ok;
    ok = write(folder + "cat_purr.wav", purr()) && ok;
    // The picture minigames: a piece or disc settling, a disc's ratchet, a difference's chime
    // and a tile's flip.
    ok = write(folder + "piece_placed.wav", settle(784.0)) && ok;
    ok = write(folder + "disc_turn.wav", ratchet(3, 0.035)) && ok;
    ok = write(folder + "disc_placed.wav", settle(1046.5)) && ok;
    ok = write(folder + "diff_found.wav", chime(1, 0.45, 1174.7, {1.0, 1.5, 2.0, 3.0})) && ok;
    ok = write(folder + "tile_turn.wav", ratchet(1, 0.02)) && ok;
    // The memory cards: a flip, a pair's chime and the pair turning back; the shell game: a cup
    // sliding over the cloth, and the pick judged.
    ok = write(folder + "memory_flip.wav", sweep(0.12, 1800.0, 600.0, 0.3)) && ok;
    ok = write(folder + "card_match.wav", chime(1, 0.4, 1396.9, {1.0, 2.0, 2.5})) && ok;
    ok = write(folder + "card_back.wav", sweep(0.15, 700.0, 1500.0, 0.25)) && ok;
    ok = write(folder + "cup_slide.wav", sweep(0.22, 300.0, 160.0, 0.3)) && ok;
    ok = write(folder + "cup_right.wav", glides({{659.3, 659.3}, {987.8, 987.8}}, 0.12, 0.35)) && ok;
    ok = write(folder + "cup_wrong.wav", glides({{330.0, 311.1}, {246.9, 233.1}}, 0.16, 0.35)) && ok;
    // A bonus the pairs just paid for: a bright two-note call, a step higher for each dearer bonus.
    const double kReadyBase[] = {784.0, 880.0, 987.8, 1174.7};
    for (int n = 0; n < 4; ++n)
        ok = write(folder + "bonus_ready_" + std::to_string(n + 1) + ".wav",
                   glides({{kReadyBase[n], kReadyBase[n]}, {kReadyBase[n] * 1.5, kReadyBase[n] * 1.5}}, 0.09, 0.3)) &&
             ok;
    // A level's result: a falling line when lost; the medals rise higher the more stars they carry.
    ok = write(folder + "lose.wav", glides({{392.0, 370.0}, {311.1, 293.7}, {233.1, 196.0}}, 0.24, 0.35)) && ok;
    ok = write(folder + "medal_silber.wav", glides({{523.3, 523.3}, {784.0, 784.0}}, 0.16, 0.35)) && ok;
    ok = write(folder + "medal_bronze.wav", glides({{523.3, 523.3}, {659.3, 659.3}, {784.0, 784.0}}, 0.16, 0.35)) && ok;
    ok = write(folder + "medal_gold.wav",
               glides({{523.3, 523.3}, {659.3, 659.3}, {784.0, 784.0}, {1046.5, 1046.5}, {1318.5, 1318.5}}, 0.14,
                      0.35)) &&
         ok;
    // The card table: a card laid down, a refused drop, a deal, a turn, an undo, a card reaching
    // its foundation, a hint, a shuffle, a lock opening and a special card found.
    ok = write(folder + "card_place.wav", settle(523.3)) && ok;
    ok = write(folder + "card_error.wav", buzz()) && ok;
    ok = write(folder + "card_deal.wav", sweep(0.15, 900.0, 2500.0, 0.3)) && ok;
    ok = write(folder + "card_flip.wav", ratchet(1, 0.015)) && ok;
    ok = write(folder + "card_undo.wav", glides({{620.0, 400.0}}, 0.18, 0.3)) && ok;
    ok = write(folder + "card_to_goal.wav", chime(1, 0.4, 1318.5, {1.0, 2.0, 3.0})) && ok;
    ok = write(folder + "card_hint.wav", glides({{880.0, 880.0}, {1174.7, 1174.7}}, 0.1, 0.3)) && ok;
    ok = write(folder + "card_shuffle.wav", ratchet(6, 0.03)) && ok;
    ok = write(folder + "card_unlock.wav", chime(1, 0.3, 987.8, {1.0, 1.5, 2.0})) && ok;
    ok = write(folder + "card_found.wav", chime(1, 0.45, 1568.0, {1.0, 2.0, 2.76})) && ok;
    // A star landing, and the tick of the points counting up.
    ok = write(folder + "star.wav", chime(2, 0.5, 1046.5, {1.0, 2.0, 3.0, 4.2})) && ok;
    ok = write(folder + "count_points.wav", chime(1, 0.08, 2093.0, {1.0, 1.5})) && ok;
    // The story: a page turning, the tower clock's low bell, and a firework's rising whistle.
    ok = write(folder + "story_page.wav", sweep(0.25, 2500.0, 900.0, 0.3)) && ok;
    ok = write(folder + "clock_strike.wav", chime(2, 1.2, 196.0, {1.0, 2.0, 2.4, 3.0})) && ok;
    ok = write(folder + "firework.wav", sweep(0.8, 600.0, 3000.0, 0.4)) && ok;
    if (argc > 2)
        ok = write(std::string(argv[2]) + "/blip.wav", blip()) && ok;
    if (!ok)
        std::fprintf(stderr, "soundgen: could not write the sounds\n");
    return ok ? 0 : 1;
}
