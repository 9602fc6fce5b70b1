// Reading points text files (see points_text.h).
#include "points_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The line cut into at most count fields; the last field keeps the rest of the line.
std::vector<std::string> split_fields(const std::string& line, size_t count)
{
    std::vector<std::string> fields;
    const bool blanks = line.find(',') == std::string::npos && line.find('\t') == std::string::npos;
    const char sep = line.find(',') != std::string::npos ? ',' : '\t';
    size_t pos = 0;
    while (fields.size() + 1 < count) {
        if (blanks) {
            while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
            if (pos >= line.size()) break;
            size_t end = pos;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
            fields.push_back(line.substr(pos, end - pos));
            pos = end;
        } else {
            size_t end = line.find(sep, pos);
            if (end == std::string::npos) break;
            fields.push_back(trimmed(line.substr(pos, end - pos)));
            pos = end + 1;
        }
    }
    std::string rest = trimmed(pos < line.size() ? line.substr(pos) : "");
    if (!rest.empty() || !blanks) fields.push_back(rest);
    return fields;
}

bool parse_number(const std::string& s, double* out)
{
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

const char* column_name(char letter)
{
    switch (letter) {
    case 'P': return "point name";
    case 'N': return "northing";
    case 'E': return "easting";
    case 'Z': return "elevation";
    default: return "description";
    }
}

// One line, cut into the order's fields, as a point; "" when it reads, else what is wrong.
std::string read_point(const std::vector<std::string>& fields, const std::string& order, TextPoint* p)
{
    for (size_t i = 0; i < order.size(); ++i) {
        const char letter = order[i];
        const std::string field = i < fields.size() ? fields[i] : "";
        const bool missing = i >= fields.size();
        switch (letter) {
        case 'P':
            if (field.empty()) return "no point name";
            p->name = field;
            break;
        case 'N':
        case 'E':
            if (missing || field.empty()) return std::string("no ") + column_name(letter);
            if (!parse_number(field, letter == 'N' ? &p->northing : &p->easting))
                return std::string(column_name(letter)) + " '" + field + "' is not a number";
            break;
        case 'Z':
            if (field.empty()) break;
            if (!parse_number(field, &p->elevation)) return "elevation '" + field + "' is not a number";
            p->hasElevation = true;
            break;
        default: p->description = field; break;
        }
    }
    return "";
}

// A first line that is no point is the header when its northing and easting columns hold no digit
// (a point line with a typing error is reported instead).
bool looks_like_header(const std::vector<std::string>& fields, const std::string& order)
{
    for (size_t i = 0; i < order.size() && i < fields.size(); ++i)
        if ((order[i] == 'N' || order[i] == 'E') &&
            std::any_of(fields[i].begin(), fields[i].end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            return false;
    return true;
}

// Counts of the lines read that show whether the column order fits the file.
struct OrderFit {
    int lines = 0;
    int badNorthing = 0, badEasting = 0;  // a value there that is no number
    int extraField = 0;                   // a field after the order's last column
};

bool holds_no_number(const std::vector<std::string>& fields, size_t column)
{
    double unused = 0;
    return column < fields.size() && !fields[column].empty() && !parse_number(fields[column], &unused);
}

// The line has a field beyond the order's columns (split_fields lets the last column keep it).
bool has_extra_field(const std::string& line, size_t columns)
{
    std::vector<std::string> wider = split_fields(line, columns + 1);
    return wider.size() > columns && !wider[columns].empty();
}

// An order that cannot be right for the file: on more than half of its lines the northing or
// easting column holds no number, or, for an order without D, a field follows the last column.
std::string order_misfit(const OrderFit& fit, const std::string& order)
{
    auto most = [&fit](int n) { return 2 * n > fit.lines; };
    auto of_lines = [&fit](int n) { return std::to_string(n) + " of " + std::to_string(fit.lines) + " lines"; };
    if (most(fit.extraField)) {
        const char* ordinal = order.size() == 3 ? "fourth" : "fifth";
        return of_lines(fit.extraField) + " have a " + ordinal + " field, and the order has no description (D)";
    }
    for (char letter : {'N', 'E'}) {
        const int bad = letter == 'N' ? fit.badNorthing : fit.badEasting;
        if (most(bad))
            return std::string("the ") + column_name(letter) + " (column " + std::to_string(order.find(letter) + 1) +
                   ") is not a number on " + of_lines(bad);
    }
    return "";
}

// The value below which the share q of values lies (values is reordered).
double quantile(std::vector<double>& values, double q)
{
    size_t at = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

}  // namespace

CoordinateSpread spread_of(std::vector<double> values)
{
    CoordinateSpread s;
    if (values.empty()) return s;
    s.any = true;
    s.typical = quantile(values, 0.5);
    s.width = quantile(values, 0.9) - quantile(values, 0.1);
    return s;
}

bool ranges_look_swapped(const CoordinateSpread& northing, const CoordinateSpread& easting,
                         const CoordinateSpread& fileNorthing, const CoordinateSpread& fileEasting)
{
    if (!northing.any || !easting.any || !fileNorthing.any || !fileEasting.any) return false;
    const double straight = std::fabs(northing.typical - fileNorthing.typical) + std::fabs(easting.typical - fileEasting.typical);
    const double swapped = std::fabs(easting.typical - fileNorthing.typical) + std::fabs(northing.typical - fileEasting.typical);
    const double width = std::max({northing.width, easting.width, fileNorthing.width, fileEasting.width});
    return straight > 4 * width && 4 * swapped < straight;
}

std::string column_order_problem(const std::string& order)
{
    std::string seen;
    for (char c : order) {
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::string("PNEZD").find(u) == std::string::npos)
            return "column order '" + order + "': '" + std::string(1, c) + "' is none of P, N, E, Z, D";
        if (seen.find(u) != std::string::npos)
            return "column order '" + order + "': " + std::string(1, u) + " appears twice";
        seen += u;
    }
    for (char need : std::string("PNE"))
        if (seen.find(need) == std::string::npos)
            return "column order '" + order + "' has no " + column_name(need) + " (" + std::string(1, need) + ")";
    return "";
}

PointsText read_points_text(const std::string& text, const std::string& order)
{
    std::string upper;
    for (char c : order) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    PointsText out;
    const std::string bom = "\xEF\xBB\xBF";
    std::istringstream in(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
    std::string line;
    int number = 0;
    bool first = true;
    OrderFit fit;
    const bool withDescription = upper.find('D') != std::string::npos;
    const size_t northing = upper.find('N'), easting = upper.find('E');
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trimmed(line).empty()) continue;
        TextPoint p;
        p.line = number;
        const std::vector<std::string> fields = split_fields(line, upper.size());
        std::string problem = read_point(fields, upper, &p);
        const bool header = first && !problem.empty() && looks_like_header(fields, upper);
        first = false;
        if (header) continue;
        if (problem.empty()) out.points.push_back(p);
        else out.problems.push_back(std::to_string(number) + ": " + problem);
        ++fit.lines;
        fit.badNorthing += holds_no_number(fields, northing);
        fit.badEasting += holds_no_number(fields, easting);
        if (!withDescription) fit.extraField += has_extra_field(line, upper.size());
    }
    out.orderMisfit = order_misfit(fit, upper);
    return out;
}
