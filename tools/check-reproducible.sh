#!/usr/bin/env bash
# Builds the Debian binary packages of the checked-out commit twice and checks
# that they come out the same, byte for byte: from two clones at different
# paths (the second deeper and longer), one build after the other (different
# times), with different time zones, locales, umasks and file dates. Where a
# package differs, diffoscope writes its report next to the builds.
#   tools/check-reproducible.sh [work folder]
# The work folder (default: a new one under /tmp) is removed when the packages
# agree. Not part of tools/test.sh: it costs two full package builds. They
# compile without the compiler cache unless CMAKE_CXX_COMPILER_LAUNCHER=ccache
# and CMAKE_C_COMPILER_LAUNCHER=ccache are set.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
command -v diffoscope >/dev/null || { echo "check-reproducible: needs diffoscope (tools/setup-debian.sh installs it)" >&2; exit 1; }

given_work="${1:-}"
work="${given_work:-$(mktemp -d /tmp/humbel-reproducible.XXXXXX)}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
commit="$(git -C "$src" rev-parse HEAD)"
[ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ] \
    || echo "check-reproducible: note: building commit $commit; uncommitted changes are not part of it" >&2

first="$work/first/humbel"
second="$work/second/a/longer/path/to/the/sources/humbel"

build () {   # clone folder, time zone, locale, umask, log
    local dir="$1" tz="$2" locale="$3" mask="$4" log="$5"
    echo "-- building in $dir (TZ=$tz, LC_ALL=$locale, umask $mask)"
    (
        umask "$mask"
        export TZ="$tz" LC_ALL="$locale" CCACHE_BASEDIR="$dir" CCACHE_NOHASHDIR=1
        cd "$dir" && bash tools/package-deb.sh -b
    ) >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "check-reproducible: the build in $dir failed ($log)" >&2; exit 1; }
}

for dir in "$first" "$second"; do
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    git clone -q --no-hardlinks "$src" "$dir"
    git -C "$dir" checkout -q --detach "$commit"
done
# The second clone's files a few years on: a build must not copy file dates.
find "$second" -path "$second/.git" -prune -o -exec touch -h -d "2031-06-15 13:14:15" {} +

start=$SECONDS
build "$first" UTC C.UTF-8 022 "$work/first.log"
echo "   $((SECONDS - start)) s"
start=$SECONDS
build "$second" Pacific/Auckland C 002 "$work/second.log"
echo "   $((SECONDS - start)) s"

failed=0
mapfile -t debs < <(cd "$first/dist" && ls -- *.deb)
[ "${#debs[@]}" -gt 0 ] || { echo "check-reproducible: the first build made no package" >&2; exit 1; }
[ "$(cd "$second/dist" && ls -- *.deb)" = "$(printf '%s\n' "${debs[@]}")" ] \
    || { echo "check-reproducible: the builds made different sets of packages" >&2; failed=1; }
for deb in "${debs[@]}"; do
    [ -f "$second/dist/$deb" ] || continue
    if cmp -s "$first/dist/$deb" "$second/dist/$deb"; then
        echo "same: $deb ($(sha256sum < "$first/dist/$deb" | cut -c1-16))"
    else
        report="$work/${deb%.deb}.diffoscope.txt"
        diffoscope --text "$report" "$first/dist/$deb" "$second/dist/$deb" >/dev/null 2>&1 || true
        echo "DIFFERENT: $deb (diffoscope: $report)"
        failed=1
    fi
done

if [ "$failed" -eq 0 ]; then
    echo "reproducible: ${#debs[@]} packages identical"
    [ -n "$given_work" ] || rm -rf "$work"
else
    echo "not reproducible: the builds are kept in $work" >&2
    exit 1
fi
