#!/usr/bin/env bash
# Builds the Debian package build/humbel_<version>_<arch>.deb from the release
# tree: the formats it is configured for and humbel-render, installed with
# prefix /usr into a staging folder (build/deb/debian/humbel, where
# dpkg-shlibdeps expects a package's files), stripped, documents and
# manual pages compressed, Depends computed from the binaries by dpkg-shlibdeps.
#   tools/package-deb.sh [--site URL]
# --site is passed to tools/build.sh (the web site the window asks for updates);
# the package carries whatever site the tree is built with.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
umask 022

build_args=()
if [ "${1:-}" = "--site" ]; then
    build_args=(--site "$2")
    shift 2
fi

cache_value () { sed -n "s/^$1:[A-Z]*=//p" build/CMakeCache.txt; }
is_elf () { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

# Configure first, then build only what the package holds.
bash tools/build.sh "${build_args[@]}" --target humbel-render
targets=(humbel-render)
IFS=';' read -r -a formats <<<"$(cache_value HUMBEL_FORMATS)"
for f in "${formats[@]}"; do targets+=("Humbel_$f"); done
cmake --build build -j2 --target "${targets[@]}"

version="$(cache_value CMAKE_PROJECT_VERSION)"
arch="$(dpkg --print-architecture)"
deb="build/humbel_${version}_${arch}.deb"
work="$PWD/build/deb"
root="$work/debian/humbel"
doc="$root/usr/share/doc/humbel"

rm -rf "$work"
mkdir -p "$root/DEBIAN"
DESTDIR="$root" cmake --install build --prefix /usr >/dev/null

# As Debian's own tools leave them: no symbols or build notes, compressed
# manuals and documents (the copyright file stays readable as it is).
while IFS= read -r -d '' f; do
    is_elf "$f" || continue
    case "$f" in
        *.so) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$f" ;;
        *)    strip --remove-section=.comment --remove-section=.note "$f" ;;
    esac
done < <(find "$root/usr" -type f -print0)
gzip -9n "$root"/usr/share/man/man1/*.1
gzip -9n "$doc/README.md"
gzip -9nc tools/packaging/changelog > "$doc/changelog.gz"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod go-w {} +

# dpkg-shlibdeps reads the package's name from a source control file.
printf 'Source: humbel\n\nPackage: humbel\nArchitecture: any\n' > "$work/debian/control"
elves=()
while IFS= read -r -d '' f; do
    if is_elf "$f"; then elves+=("-e${f#"$work/"}"); fi
done < <(find "$root/usr" -type f -print0)
shlibdeps_failed () { cat "$work/shlibdeps.log" >&2; echo "package-deb: $1" >&2; exit 1; }
substvars="$(cd "$work" && dpkg-shlibdeps -O "${elves[@]}" 2>"$work/shlibdeps.log")" \
    || shlibdeps_failed "dpkg-shlibdeps could not compute the dependencies"
depends="$(sed -n 's/^shlibs:Depends=//p' <<<"$substvars")"
[ -n "$depends" ] || shlibdeps_failed "no dependencies found"

provides=()
for f in "${formats[@]}"; do
    case "$f" in VST3) provides+=(vst3-plugin) ;; LV2) provides+=(lv2-plugin) ;; esac
done
provides_line=""
if [ ${#provides[@]} -gt 0 ]; then provides_line="Provides: $(IFS=,; echo "${provides[*]}" | sed 's/,/, /g')"; fi

# The standalone program opens the JACK library at run time, when present.
suggests_line=""
case " ${formats[*]} " in *" Standalone "*) suggests_line="Suggests: libjack-jackd2-0 | pipewire-jack" ;; esac

sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
    -e "s/@SIZE@/$(du -sk --exclude=DEBIAN "$root" | cut -f1)/" -e "s/@PROVIDES@/$provides_line/" -e "s/@SUGGESTS@/$suggests_line/" \
    tools/packaging/control.in | sed '/^$/d' > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "wrote $deb"
