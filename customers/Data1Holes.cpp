// Holes: the image ranges that a Download must not write, that an Upload skips and that a
// comparison ignores, per panel type and firmware variant. Only panel types 6, 10, 11 and 15
// have holes.

#include "customers/Data1.h"

#include "params/Versions.h"

#include <set>

namespace pravel {

namespace {

// Cuts a comma list into trimmed entries and keeps their order, since the callers address entries
// by position: "3-3, 68-79" gives entry 0 "3-3" and entry 1 "68-79". Null, as in the rows without
// comparison lists, gives an empty list.
StringList ranges(const char* commaList)
{
    StringList out;
    if (!commaList)
        return out;
    for (const QString& part : QString::fromLatin1(commaList).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.Add(part.trimmed());
    return out;
}

// The lists of the newest wireless types. The holes lists of levels 0, 1, 3, 4 and 5 name the
// same areas at the same positions: 0 to 5 the panel's own head areas (1 and 3 the user codes),
// 6 to 12 areas the panel keeps, 13 the registered devices, 14 the panel's tail, 15 and 18 areas
// a Download always writes, 16 and 17 the extra areas. The rows of levels 0, 1 and 3 follow the
// pattern of levels 4 and 5 with each level's own upload areas; their values await
// confirmation from the panels. Level 2 has a list of its own, the one type 15 has at its
// level 2, whose areas its comparison lists share.
struct Level10 {
    // The ranges a comparison ignores when the factory areas are left out of it. At levels 4 and 5
    // this list has 480-511, 3424-3439 and 4063-4095 on top of those in compareWith.
    const char* compareWithout;
    const char* compareWith;
    // Addressed by position, so the order is part of the data: the entries from position 15 on
    // break the ascending order in the lists that share the common layout. Inserting a range in
    // the middle would shift every position the methods below use.
    const char* holes;
    const char* upload;
};

// The row index is the result of HoleLevel10, 0 to 5. A new level needs both a row here and a
// branch there. The four-digit padding in the holes lists makes text order agree with numeric
// order.
const Level10 kHoleTable10[] = {
    {nullptr, nullptr,
     "0003-0003, 0004-0053, 0054-0057, 0058-0067, 0068-0079, 0480-0511, 0685-0686, 0747-0751, 0754-0767, "
     "0794-0799, 0833-0863, 0989-1007, 1126-1134, 2816-3135, 3472-4062, 0660-0669, 0864-0927, 3392-3423, 3440-3471",
     "3-3, 68-79, 685-686, 749-751, 754-767, 794-799, 833-863, 989-1007, 1126-1134, 3472-4062"},
    {nullptr, nullptr,
     "0003-0003, 0004-0053, 0054-0057, 0058-0067, 0068-0079, 0480-0511, 0685-0686, 0747-0751, 0760-0767, "
     "0794-0799, 0833-0863, 0989-1007, 1126-1134, 2816-3135, 3472-4062, 0660-0669, 0864-0927, 3392-3423, 3440-3471",
     "3-3, 68-79, 685-686, 749-751, 760-767, 794-799, 833-863, 989-1007, 1126-1134, 3472-4062"},
    {"3-3, 54-57, 68-79, 480-511, 658-671, 686-688, 747-751, 756-767, 794-799, 833-896, 989-1007, 1104-1118, "
     "1127-1131, 1232-1519, 3248-3263, 3459-4062, 4063-4095",
     "3-3, 54-57, 68-79, 658-671, 686-688, 747-751, 756-767, 794-799, 833-896, 989-1007, 1104-1118, 1127-1131, "
     "1232-1519, 3459-4062",
     "0003-0003, 0004-0053, 0054-0057, 0058-0067, 0068-0079, 0480-0511, 0658-0671, 0686-0688, 0747-0751, "
     "0756-0767, 0794-0799, 0833-0896, 0989-1007, 1104-1118, 1127-1131, 1232-1519, 2816-3135, 3248-3263, "
     "3459-4062, 4063-4095",
     "3-3, 68-79, 685-686, 749-751, 766-767, 794-799, 833-863, 989-1007, 1126-1134, 3472-4062"},
    {nullptr, nullptr,
     "0003-0003, 0004-0053, 0054-0057, 0058-0067, 0068-0079, 0480-0511, 0685-0686, 0747-0751, 0766-0767, "
     "0794-0799, 0833-0863, 0989-1007, 1127-1134, 2816-3135, 3568-4062, 0660-0669, 0864-0927, 3392-3423, 3440-3471",
     "3-3, 68-79, 685-686, 749-751, 766-767, 794-799, 833-863, 989-1007, 1127-1134, 3568-4062"},
    {"3-3, 54-57, 68-79, 480-511, 660-669, 686-686, 749-751, 766-767, 794-799, 833-863, 989-1007, 1127-1134, "
     "2816-3135, 3248-3263, 3424-3439, 3568-4062, 4063-4095",
     "3-3, 54-57, 68-79, 660-669, 686-686, 749-751, 766-767, 794-799, 833-863, 989-1007, 1127-1134, 2816-3135, "
     "3248-3263, 3568-4062",
     "0003-0003, 0004-0053, 0054-0057, 0058-0067, 0068-0079, 0480-0511, 0686-0686, 0747-0751, 0766-0767, "
     "0794-0799, 0833-0863, 0989-1007, 1127-1134, 2816-3135, 3568-4062, 0660-0669, 0864-0927, 3392-3423, 3440-3471",
     "3-3, 68-79, 686-686, 749-751, 766-767, 794-799, 833-863, 989-1007, 1127-1134, 3568-4062"},
    {"3-3, 54-57, 68-79, 480-511, 660-669, 686-686, 749-751, 766-767, 797-799, 833-863, 989-1007, 1127-1134, "
     "2816-3135, 3248-3263, 3424-3439, 3595-4062, 4063-4095",
     "3-3, 54-57, 68-79, 660-669, 686-686, 749-751, 766-767, 797-799, 833-863, 989-1007, 1127-1134, 2816-3135, "
     "3248-3263, 3595-4062",
     "0003-0003, 0004-0053, 0054-0057, 0058-0067, 0068-0079, 0480-0511, 0686-0686, 0747-0751, 0766-0767, "
     "0797-0799, 0833-0863, 0989-1007, 1127-1134, 2816-3135, 3595-4062, 0660-0669, 0864-0927, 3392-3423, 3440-3471",
     "3-3, 68-79, 686-686, 749-751, 766-767, 797-799, 833-863, 989-1007, 1127-1134, 3595-4062"},
};

// The comparison lists are filled for level 2 alone; for the other levels GetCompareHoles derives
// the ranges from the holes list.
struct Level15 {
    const char* compareWithout;
    const char* compareWith;
    const char* holes;
};

// Indexed by HoleLevel15. Level 2 has 20 entries and the other levels 12, so the same area sits at
// different positions: 2816-3135 is entry 16 at level 2 and entry 8 elsewhere.
const Level15 kHoleTable15[] = {
    {nullptr, nullptr,
     "3-3, 4-53, 54-57, 58-67, 480-511, 658-671, 865-927, 989-1007, 2816-3135, 3248-3263, 3411-4062, 4063-4095"},
    {nullptr, nullptr,
     "3-3, 4-53, 54-57, 58-67, 480-511, 658-671, 865-896, 989-1007, 2816-3135, 3248-3263, 3411-4062, 4063-4095"},
    {"3-3, 54-57, 68-79, 480-511, 658-671, 686-688, 747-751, 756-767, 794-799, 833-896, 989-1007, 1104-1118, "
     "1127-1131, 1232-1519, 3248-3263, 3459-4062, 4063-4095",
     "3-3, 54-57, 68-79, 658-671, 686-688, 747-751, 756-767, 794-799, 833-896, 989-1007, 1104-1118, 1127-1131, "
     "1232-1519, 3459-4062",
     "0003-0003, 0004-0053, 0054-0057, 0058-0067, 0068-0079, 0480-0511, 0658-0671, 0686-0688, 0747-0751, "
     "0756-0767, 0794-0799, 0833-0896, 0989-1007, 1104-1118, 1127-1131, 1232-1519, 2816-3135, 3248-3263, "
     "3459-4062, 4063-4095"},
    {nullptr, nullptr,
     "3-3, 4-53, 54-57, 58-67, 480-511, 663-671, 865-896, 989-1007, 2816-3135, 3248-3263, 3411-4062, 4063-4095"},
};

// Comparison lists of the GPRS line of type 10, chosen by the first feature the version has.
struct GprsPair {
    int feature;  // 0: none of the others
    const char* without;
    const char* with;
};

// The order of the rows is the priority: a version with both features 59 and 41 takes the row of
// 59. The row with feature 0 must stay last, because it matches whatever reaches it. In each row
// the two lists differ by 480-511 and 4063-4095.
const GprsPair kHoleTable10Gprs[] = {
    {59,
     "54-57, 68-79, 480-511, 658-671, 685-688, 747-751, 756-767, 794-800, 865-927, 989-1007, 1126-1131, 2816-3135, "
     "3248-3263, 3411-4062, 4063-4095",
     "54-57, 68-79, 658-671, 685-688, 747-751, 756-767, 794-800, 865-927, 989-1007, 1126-1131, 2816-3135, "
     "3248-3263, 3411-4062"},
    {41,
     "54-57, 68-79, 480-511, 658-671, 685-688, 747-751, 756-767, 794-800, 833-927, 989-1007, 1126-1131, 2816-3135, "
     "3248-3263, 3411-4062, 4063-4095",
     "54-57, 68-79, 658-671, 685-688, 747-751, 756-767, 794-800, 833-927, 989-1007, 1126-1131, 2816-3135, "
     "3248-3263, 3411-4062"},
    {43,
     "54-57, 68-79, 480-511, 658-671, 682-688, 747-751, 754-767, 794-800, 833-927, 989-1007, 1126-1134, 2816-3135, "
     "3248-3263, 3411-4062, 4063-4095",
     "54-57, 68-79, 658-671, 682-688, 747-751, 754-767, 794-800, 833-927, 989-1007, 1126-1134, 2816-3135, "
     "3248-3263, 3411-4062"},
    {45,
     "54-57, 68-79, 480-511, 658-671, 681-688, 747-751, 754-767, 794-800, 833-927, 989-1007, 1126-1134, 2816-3135, "
     "3248-3263, 3411-4062, 4063-4095",
     "54-57, 68-79, 658-671, 681-688, 747-751, 754-767, 794-800, 833-927, 989-1007, 1126-1134, 2816-3135, "
     "3248-3263, 3411-4062"},
    {0,
     "54-57, 68-79, 480-511, 658-671, 681-688, 747-751, 789-796, 944-959, 1125-1134, 2816-3135, 3136-4062, 4063-4095",
     "54-57, 68-79, 658-671, 681-688, 747-751, 789-796, 944-959, 1125-1134, 2816-3135, 3136-4062"},
};

// Removes the entries at these positions of the list as it stands, highest first; a position
// the list does not have removes nothing.
void removePositions(StringList& list, const std::set<int>& positions)
{
    // Deleting from the top keeps the lower positions valid: for {1, 3} entry 3 goes first and
    // entry 1 is still where it was. The other way round, the deletion of 1 would move the old
    // entry 4 to position 3.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        if (*it >= 0 && *it < list.Count())
            list.Delete(*it);
    }
}

RangeList built(const StringList& lines)
{
    RangeList r;
    r.lines = lines;
    return r;
}

// Entry position of a list as a list of its own; failed when the list has no such entry.
RangeList entry(const RangeList& from, int position)
{
    // A list that failed is passed on unchanged, so the caller sees the first reason and not a
    // message about a missing entry.
    if (!from.Built())
        return from;
    if (position < 0 || position >= from.lines.Count())
        return RangeList::Failed(QStringLiteral("The holes list has no entry %1.").arg(position));
    return built(StringList{from.lines[position]});
}

}  // namespace

// The features are tested from the highest number down and the first one present decides: a
// version with 78 and 66 is level 4. The result is a row index into kHoleTable10.
int TData1::HoleLevel10(const QString& version)
{
    const auto has = [&](int f) { return VersionFeature(version, f, 10); };
    return has(80) ? 5 : has(78) ? 4 : has(76) ? 3 : has(69) ? 2 : has(66) ? 1 : 0;
}

// The levels do not follow the feature numbers: 77 is asked before 81, so a version with both is
// level 2 and not 3.
int TData1::HoleLevel15(const QString& version)
{
    const auto has = [&](int f) { return VersionFeature(version, f, 15); };
    return has(77) ? 2 : has(81) ? 3 : has(73) ? 1 : 0;
}

// Takes the full list for the type and version from a parameter's range or a table above, then
// writes computed ranges into fixed positions and removes the entries the flags switch off.
// Positions refer to the full list, so a removal may not come before a change at a higher
// position. A panel type without holes gives a default RangeList, a list that cannot be found
// gives a failed one.
RangeList TData1::GetHoles(const QString& version, int panelType, bool extraHoles, bool usCodeHoles, bool deviceHoles)
{
    const auto has = [&](int f, int type) { return VersionFeature(version, f, type); };
    // The flag for the user codes counts in the US edition alone; in any other edition the methods
    // below may pass true without effect.
    const bool usCodes = USEdition && usCodeHoles;
    // A missing parameter also empties the list, which the check at the end of the method turns
    // into a failure.
    const auto list = [this](const char* name, StringList& out) {
        const TParameter* p = Param(QLatin1String(name));
        out = p ? p->Range() : StringList();
        return p != nullptr;
    };
    // The user codes but the last three of a map; only the map knows where they lie.
    QString failure;
    // With a first address of 100, 8 codes and an offset of 2 the range is 100 to 100 + (8 - 3) *
    // 2 - 1, so "100-109". An error is left in failure, which the caller has to check before it
    // uses the returned text.
    const auto userCodes = [&failure](const char* map) {
        const TParameter* codes = qobject_cast<TParameter*>(
            FindModuleComponent(FindParamModule(QLatin1String(map)), QStringLiteral("UserCode")));
        // With three codes or fewer nothing would remain, and the range would end before it
        // starts: "100-99" for three codes at address 100.
        if (!codes || codes->ItemCount() <= 3) {
            failure = QStringLiteral("The user codes of the parameter map %1 are not known.").arg(QLatin1String(map));
            return QString();
        }
        const int first = codes->Address();
        return QStringLiteral("%1-%2").arg(first).arg(first + (codes->ItemCount() - 3) * codes->ItemOffset() - 1);
    };
    const auto setEntry = [](StringList& l, int position, const QString& text) {
        if (position < l.Count())
            l.SetStrings(position, text);
    };

    StringList holes;
    switch (panelType) {
    case 6: {
        // The map has to change together with the list below, because the addresses of the user
        // codes are read from it.
        const char* map = "ParamWLess";
        if (!has(15, 6)) {
            if (!list("HolesOndrel", holes))
                break;
            StringList one;
            // Outside the user code case, entry 2 comes from a variant's own list. When HolesGard
            // is missing or empty, the test goes on to feature 3 and HolesSec; if neither applies,
            // the entry of HolesOndrel stays.
            if (!usCodes && has(7, 6) && list("HolesGard", one) && !one.IsEmpty())
                setEntry(holes, 2, one[0]);
            else if (!usCodes && has(3, 6) && list("HolesSec", one) && !one.IsEmpty())
                setEntry(holes, 2, one[0]);
        } else if (has(18, 6)) {
            list("Holes211", holes);
            map = "ParamWLess211";
        } else {
            list("Holes207", holes);
            map = "ParamWLess207";
        }
        if (usCodes) {
            const QString codes = userCodes(map);
            if (!failure.isEmpty())
                return RangeList::Failed(failure);
            setEntry(holes, 2, codes);
        }
        // Entry 0 goes last: removed earlier, it would move the user codes from position 2 to 1
        // and setEntry would overwrite the wrong range.
        if (!deviceHoles)
            removePositions(holes, {0});
        break;
    }
    case 10:
    case 15:
        if (has(63, 10)) {
            holes = ranges(kHoleTable10[HoleLevel10(version)].holes);
            // The positions are collected first and removed in one step, so each number means the
            // position in the table row, whichever flags are set.
            std::set<int> drop{18, 15};
            if (!extraHoles)
                drop.insert({17, 16});
            if (!deviceHoles)
                drop.insert(13);
            if (has(65, panelType))
                drop.insert(10);
            if (!usCodes)
                drop.insert({3, 1});
            removePositions(holes, drop);
            // Restores ascending order, since an extra area such as 0864-0927 stands at position
            // 16, behind 0989-1007. From here on the table positions no longer apply to the
            // result.
            holes.Sort();
        } else if (panelType == 15) {
            const int level = HoleLevel15(version);
            holes = ranges(kHoleTable15[level].holes);
            std::set<int> drop;
            if (!deviceHoles)
                drop.insert(level == 2 ? 16 : 8);
            if (!usCodes)
                drop.insert({3, 1});
            removePositions(holes, drop);
        } else {
            if (has(35, 10)) {
                list("HolesGPRS", holes);
                if (!deviceHoles)
                    removePositions(holes, {5});
            } else {
                list(VersionLevel10(version) == 0 ? "Holes250" : has(38, 10) ? "HolesHybrid221" : "HolesHybrid", holes);
                if (!deviceHoles)
                    removePositions(holes, {2});
            }
            // This can follow the removal above, because entry 5 or 2 lies behind position 0 and
            // its loss does not move the user codes.
            if (usCodes) {
                const QString codes = userCodes("ParamWLe10");
                if (!failure.isEmpty())
                    return RangeList::Failed(failure);
                setEntry(holes, 0, codes);
            }
        }
        break;
    case 11:
        if (has(27, 11)) {
            list("HolesKRV_CP01", holes);
            // Feature 55 matters here only together with 44: it narrows the replaced entry from
            // two addresses to the single address 1549.
            if (has(44, 11))
                setEntry(holes, 1, has(55, 11) ? QStringLiteral("1549-1549") : QStringLiteral("1548-1549"));
        } else {
            list("HolesKRV_NewLO", holes);
        }
        if (usCodes) {
            const QString codes = userCodes("ParamWLess");
            if (!failure.isEmpty())
                return RangeList::Failed(failure);
            setEntry(holes, 3, codes);
        }
        if (!deviceHoles)
            removePositions(holes, {0});
        break;
    default:
        return RangeList();
    }
    if (holes.IsEmpty())
        return RangeList::Failed(QStringLiteral("The holes of panel type %1 are not known.").arg(panelType));
    return built(holes);
}

// Gives the one range that GetHoles drops when deviceHoles is false. GetHoles is asked with all
// flags true so that the removals the flags control do not shift the position.
RangeList TData1::SelectHoleRange(const QString& version, int panelType)
{
    const auto has = [&](int f) { return VersionFeature(version, f, 10); };
    switch (panelType) {
    case 6:
    case 11:
        return entry(GetHoles(version, panelType, true, true, true), 0);
    case 10:
        if (has(35))
            return entry(GetHoles(version, panelType, true, true, true), 5);
        // Read from the table and not through GetHoles, whose result is thinned out and sorted. At
        // level 4 in the US edition without feature 65, entry 13 of that result would be 1127-1134
        // instead of 2816-3135.
        if (has(63))
            return entry(built(ranges(kHoleTable10[HoleLevel10(version)].holes)), 13);
        return entry(GetHoles(version, panelType, true, true, true), 2);
    case 15: {
        const int level = HoleLevel15(version);
        // GetHoles would drop entries 1 and 3 outside the US edition, and position 8 would then
        // hold 3411-4062 instead of 2816-3135.
        return entry(built(ranges(kHoleTable15[level].holes)), level == 2 ? 16 : 8);
    }
    default:
        return RangeList();
    }
}

RangeList TData1::GetUploadHoles(const QString& version, int panelType)
{
    const auto has = [&](int f, int type) { return VersionFeature(version, f, type); };
    switch (panelType) {
    case 6:
        return entry(GetHoles(version, panelType, true, true, true), 3);
    case 10: {
        if (has(35, 10))
            return entry(GetHoles(version, panelType, true, true, true), 4);
        if (has(63, 10)) {
            StringList upload = ranges(kHoleTable10[HoleLevel10(version)].upload);
            // Position 6 is 833-863 in each upload row.
            if (has(65, 10))
                removePositions(upload, {6});
            return built(upload);
        }
        return entry(GetHoles(version, panelType, true, true, true), 3);
    }
    case 11: {
        const RangeList holes = GetHoles(version, panelType, true, true, true);
        if (!holes.Built())
            return holes;
        // Positions in the full list of GetHoles, so entry 1 already has the value that features
        // 44 and 55 give it. If one of the wanted entries is missing, the whole result fails
        // rather than coming back shorter.
        QList<int> wanted{1, 4, 5};
        if (has(27, 11))
            wanted.append(6);
        StringList out;
        for (int p : wanted) {
            const RangeList one = entry(holes, p);
            if (!one.Built())
                return one;
            out.Add(one.lines[0]);
        }
        return built(out);
    }
    case 15: {
        const int level = HoleLevel15(version);
        // Both positions hold 989-1007.
        return entry(built(ranges(kHoleTable15[level].holes)), level == 2 ? 12 : 7);
    }
    default:
        return RangeList();
    }
}

// Returns the ranges a comparison passes over. With withFactoryAreas those areas are compared too,
// so the list gets shorter. Versions with lists of their own are answered from the tables; the
// rest start from GetHoles and lose entries by position.
RangeList TData1::GetCompareHoles(const QString& version, int panelType, bool withFactoryAreas)
{
    const auto has = [&](int f, int type) { return VersionFeature(version, f, type); };
    if (panelType == 10 && has(35, 10)) {
        for (const GprsPair& pair : kHoleTable10Gprs) {
            if (pair.feature == 0 || has(pair.feature, 10))
                return built(ranges(withFactoryAreas ? pair.with : pair.without));
        }
    }
    if (panelType == 10 && has(63, 10)) {
        const Level10& row = kHoleTable10[HoleLevel10(version)];
        StringList list = ranges(withFactoryAreas ? row.compareWith : row.compareWithout);
        // The same area sits one place earlier in the compareWith list, because 480-511 in front
        // of it is absent there.
        if (has(65, 10))
            removePositions(list, {withFactoryAreas ? 8 : 9});
        return built(list);
    }
    if (panelType == 15) {
        const int level = HoleLevel15(version);
        const Level15& row = kHoleTable15[level];
        if (level == 2)
            return built(ranges(withFactoryAreas ? row.compareWith : row.compareWithout));
        StringList list = ranges(row.holes);
        std::set<int> drop;
        // Entries 11 and 4 are 4063-4095 and 480-511, the same two ranges that separate the paired
        // lists of the GPRS line.
        if (withFactoryAreas)
            drop.insert({11, 4});
        // In the US edition the user codes stay in the list and are ignored; in other editions
        // they are compared.
        if (!USEdition)
            drop.insert({3, 1});
        removePositions(list, drop);
        return built(list);
    }
    RangeList holes = GetHoles(version, panelType, true, false, true);
    if (!holes.Built() || !withFactoryAreas || holes.lines.IsEmpty())
        return holes;
    // The last entry goes first and then one at a fixed position near the head. That position
    // holds because GetHoles was asked to keep the device range; without it the entries behind
    // would have moved up.
    removePositions(holes.lines, {holes.lines.Count() - 1});
    if (panelType == 6 || panelType == 10)
        removePositions(holes.lines, {1});
    else if (panelType == 11)
        removePositions(holes.lines, {2});
    return holes;
}

// Goes by the type of the current file, not by a parameter. Type 15 leaves out 2816-3135; every
// other type also leaves out 864-927, 3392-3423 and 3440-3471, which are entries 16, 17 and 18 of
// the common layout in kHoleTable10.
RangeList TData1::GetUsedRanges()
{
    if (CPType == 15)
        return built(StringList{QStringLiteral("0-2815"), QStringLiteral("3136-4095")});
    return built(StringList{QStringLiteral("0-863"), QStringLiteral("928-2815"), QStringLiteral("3136-3391"),
                            QStringLiteral("3424-3439"), QStringLiteral("3472-4095")});
}

}  // namespace pravel
