/*
 * Turns SVG path-data text into VectorPath commands. parse_path_data walks the text: it reads a
 * command letter, or repeats the previous command when numbers follow directly, then reads that
 * command's numbers into one array. For arcs it reads the two flags separately.
 * append_path_command then updates a shared PathDataState (current point, subpath start, last
 * control point, previous command) and appends the segment. Any malformed token ends parsing with
 * false, and segments already appended stay in the path.
 */
#include "graphics/path_data_parser.h"

#include <algorithm>
#include <cstring>

#include "graphics/number_reader.h"

namespace pavrix_graphics {

namespace {

constexpr bool is_letter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// Each number may be followed by a separator. On failure, the cursor stays where parse_number
// stopped and the earlier entries of `values` are already written.
bool read_numbers(const char*& cursor, const char* end, float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!parse_number(cursor, end, values[i]))
            return false;
        skip_separator(cursor, end);
    }
    return true;
}

}  // namespace

// Only a single '0' or '1' character counts, so flags written together, as in "11", are read one
// per call. Any other character fails without moving the cursor.
bool parse_arc_flag(const char*& cursor, const char* end, bool& flag) {
    if (cursor >= end)
        return false;
    if (*cursor == '0')
        flag = false;
    else if (*cursor == '1')
        flag = true;
    else
        return false;
    ++cursor;
    skip_separator(cursor, end);
    return true;
}

bool append_path_command(VectorPath* path, PathDataState& state, char command, const float* v) {
    float& cx = state.cx;
    float& cy = state.cy;
    float& kx = state.kx;
    float& ky = state.ky;
    const char previous = state.previous;
    // Relative coordinates add the current point of the command's start; absolute ones are
    // taken as read (adding 0 would turn -0 into +0).
    const bool relative = command >= 'a' && command <= 'z';
    // The lambdas copy cx and cy when they are created, so every relative coordinate of one
    // command is measured from the same start point. This holds even though the C case writes kx,
    // ky and then cx, cy through references before later reads.
    const auto at_x = [relative, ox = cx](float value) { return relative ? value + ox : value; };
    const auto at_y = [relative, oy = cy](float value) { return relative ? value + oy : value; };
    char next_previous = command;

    switch (command) {
    case 'M':
    case 'm':
        cx = state.sx = at_x(v[0]);
        cy = state.sy = at_y(v[1]);
        path_move_to(path, cx, cy);
        // Further coordinate pairs are line_to commands.
        next_previous = command == 'M' ? 'L' : 'l';
        break;
    case 'L':
    case 'l':
        cx = at_x(v[0]);
        cy = at_y(v[1]);
        path_line_to(path, cx, cy);
        break;
    case 'H':
    case 'h':
        cx = at_x(v[0]);
        path_line_to(path, cx, cy);
        break;
    case 'V':
    case 'v':
        cy = at_y(v[0]);
        path_line_to(path, cx, cy);
        break;
    case 'C':
    case 'c': {
        const float x1 = at_x(v[0]), y1 = at_y(v[1]);
        kx = at_x(v[2]);
        ky = at_y(v[3]);
        cx = at_x(v[4]);
        cy = at_y(v[5]);
        path_cubic_to(path, x1, y1, kx, ky, cx, cy);
        break;
    }
    case 'S':
    case 's': {
        float x1 = cx, y1 = cy;
        // The first control point is the reflection of the last cubic control point through the
        // current point: with cx = 10 and kx = 6, x1 = 14. After a non-cubic command, it is the
        // current point itself.
        if (previous == 'C' || previous == 'c' || previous == 'S' || previous == 's') {
            x1 = 2.0f * cx - kx;
            y1 = 2.0f * cy - ky;
        }
        kx = at_x(v[0]);
        ky = at_y(v[1]);
        cx = at_x(v[2]);
        cy = at_y(v[3]);
        path_cubic_to(path, x1, y1, kx, ky, cx, cy);
        break;
    }
    case 'Q':
    case 'q':
        kx = at_x(v[0]);
        ky = at_y(v[1]);
        cx = at_x(v[2]);
        cy = at_y(v[3]);
        path_quad_to(path, kx, ky, cx, cy);
        break;
    case 'T':
    case 't':
        if (previous == 'Q' || previous == 'q' || previous == 'T' || previous == 't') {
            // kx still holds the previous quadratic control point, so cx = 10 and kx = 8 give 12.
            // Storing the reflected point lets a chain of T commands keep reflecting.
            kx = 2.0f * cx - kx;
            ky = 2.0f * cy - ky;
        } else {
            kx = cx;
            ky = cy;
        }
        cx = at_x(v[0]);
        cy = at_y(v[1]);
        path_quad_to(path, kx, ky, cx, cy);
        break;
    case 'A':
    case 'a': {
        const float x0 = cx, y0 = cy;
        // The current point moves to the arc's end even when the arc is skipped.
        cx = at_x(v[5]);
        cy = at_y(v[6]);
        // An arc that ends where it starts is no segment at all, not even a zero-length line (the
        // written current point decides: an arc's cubics reach its end only within rounding).
        if (cx != x0 || cy != y0)
            path_arc_to(path, v[0], v[1], v[2] * kDegreesToRadians, v[3] != 0.0f, v[4] != 0.0f, cx, cy);
        break;
    }
    case 'Z':
    case 'z':
        // A close right after a close, as in "zz", is rejected.
        if (previous == 'Z' || previous == 'z')
            return false;
        path_close(path);
        // After a close the current point returns to the subpath start, so a relative command that
        // follows is measured from there.
        cx = state.sx;
        cy = state.sy;
        break;
    default:
        return false;
    }

    // Failure leaves state.previous unchanged.
    if (path->path_invalid)
        return false;
    state.previous = next_previous;
    return true;
}

// A null text with a length of zero or less parses as empty. A negative length means the text ends
// at its NUL.
bool parse_path_data(VectorPath* path, const char* text, std::ptrdiff_t length) {
    if (!path)
        return false;
    if (!text)
        return length <= 0 && !path->path_invalid;
    if (length < 0)
        length = static_cast<std::ptrdiff_t>(std::strlen(text));
    const char* cursor = text;
    const char* const end = text + length;
    // Path data spends about four bytes or more per element; reserving that up front spares the
    // regrowth from eight elements on, while the cap keeps junk text from reserving much.
    constexpr std::ptrdiff_t kTextBytesPerElement = 4;
    constexpr std::ptrdiff_t kMaxInitialElements = 65536;
    // Reservation happens only for an empty path. Example: 1,000 bytes reserve 250 elements, and 1
    // MB is capped at 65,536.
    if (path->elements.size == 0)
        path_reserve(path, std::min(length / kTextBytesPerElement, kMaxInitialElements));

    PathDataState state;
    float v[7];
    for (;;) {
        if (!skip_white_space(cursor, end))
            return !path->path_invalid;
        char command = state.previous;  // implicit repetition
        if (is_letter(*cursor)) {
            command = *cursor++;
            skip_white_space(cursor, end);
        }
        // The first command must be a moveto, which also rejects numbers before any letter because
        // `previous` starts at 0.
        if (state.previous == 0 && command != 'M' && command != 'm')
            return false;
        const int arity = path_command_arity(command);
        if (arity < 0)
            return false;
        // Setting bit 0x20 lowercases an ASCII letter, so 'A' and 'a' both take the arc branch.
        if ((command | 0x20) == 'a') {
            bool large_arc = false;
            bool sweep = false;
            if (!read_numbers(cursor, end, v, 3) || !parse_arc_flag(cursor, end, large_arc) ||
                !parse_arc_flag(cursor, end, sweep) || !read_numbers(cursor, end, v + 5, 2))
                return false;
            // The flags become 0 or 1 in v[3] and v[4], between the radii and rotation in v[0..2]
            // and the end point in v[5..6], which is the layout append_path_command reads.
            v[3] = large_arc ? 1.0f : 0.0f;
            v[4] = sweep ? 1.0f : 0.0f;
        } else if (!read_numbers(cursor, end, v, arity)) {
            return false;
        }
        if (!append_path_command(path, state, command, v))
            return false;
    }
}

}  // namespace pavrix_graphics
