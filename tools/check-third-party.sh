#!/usr/bin/env bash
# Checks that THIRD-PARTY.md names every library the builds use:
#   - Linux: every shared library build/bin/lumox loads (ldd: what it links and what those link
#     in turn), by its Debian source package, or by its file name when no package owns it
#     (Dawn's, copied next to the program);
#   - Windows, when build-windows/third-party.tsv exists (tools/build-windows.sh writes it from
#     what lumox.exe and lumox-console.exe are linked from and the DLLs beside them): every
#     component listed there.
# A name counts when it appears in backquotes in that build's section of THIRD-PARTY.md.
# Usage: check-third-party.sh [lumox binary] [third-party.tsv]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${1:-$here/build/bin/lumox}"
manifest="${2:-$here/build-windows/third-party.tsv}"
notices="$here/THIRD-PARTY.md"

# The backquoted names in the section whose heading starts with $1.
names_in_section() {
  awk -v heading="## $1" '
    /^## / { inside = index($0, heading) == 1 }
    inside { while (match($0, /`[^`]+`/)) { print substr($0, RSTART + 1, RLENGTH - 2)
                                             $0 = substr($0, RSTART + RLENGTH) } }' "$notices" |
    sort -u
}

missing=0
declare -A rows=()  # name -> what its row would say, where known
check() {  # check <section> <what uses it> <names...>: reports the names the section lacks
  local section="$1" user="$2" listed name
  shift 2
  listed="$(names_in_section "$section")"
  for name in "$@"; do
    if ! grep -qxF "$name" <<<"$listed"; then
      echo "THIRD-PARTY.md: '$name' ($user) is missing from the section \"$section\"${rows[$name]:+: ${rows[$name]}}" >&2
      missing=$((missing + 1))
    fi
  done
}

[ -x "$binary" ] || { echo "check-third-party: no program at $binary" >&2; exit 1; }
# The Debian source package of every library the program loads, or the file name of one no
# package owns. dpkg knows each file by one path: the library's own, its symbolic link's target,
# or either without Debian 12's merged /usr; all are asked in one dpkg call (each call reads
# the whole database).
mapfile -t libraries < <(ldd "$binary" | awk '$2 == "=>" && $3 ~ /^\// {print $3}')
candidates() {  # candidates <library>
  local real
  real="$(realpath "$1")"
  printf '%s\n' "$1" "$real" "${1#/usr}" "${real#/usr}" "/usr$1" "/usr$real"
}
declare -A package_of_path=()
while IFS= read -r line; do
  package_of_path["${line#*: }"]="${line%%:*}"
done < <(for library in "${libraries[@]}"; do candidates "$library"; done | sort -u |
         xargs dpkg -S 2>/dev/null || true)
packages=()
unowned=()
for library in "${libraries[@]}"; do
  package=""
  while read -r candidate; do
    package="${package_of_path[$candidate]:-}"
    [ -n "$package" ] && break
  done < <(candidates "$library")
  if [ -n "$package" ]; then packages+=("$package"); else unowned+=("$(basename "$library")"); fi
done
linux_names=("${unowned[@]}")
while IFS=$'\t' read -r package source version; do
  linux_names+=("$source")
  # What a missing row needs: the version, and the licence of most of the package's files.
  rows["$source"]="$version, $(awk '/^License:/ {print $2; exit}' "/usr/share/doc/$package/copyright" 2>/dev/null), /usr/share/doc/$package/copyright"
done < <(printf '%s\n' "${packages[@]}" | sort -u |
         xargs dpkg-query -W -f='${Package}\t${source:Package}\t${source:Version}\n')
mapfile -t linux_names < <(printf '%s\n' "${linux_names[@]}" | sort -u)
check "Linux" "$(basename "$binary") loads it" "${linux_names[@]}"
echo "Linux: ${#linux_names[@]} libraries by source package"

if [ -f "$manifest" ]; then
  mapfile -t windows_names < <(cut -f1 "$manifest" | sort -u)
  check "Windows" "in the Windows zip" "${windows_names[@]}"
  echo "Windows: ${#windows_names[@]} components"
fi

if [ "$missing" -gt 0 ]; then
  echo "check-third-party: $missing missing; add them with their version, licence and where its text is" >&2
  exit 1
fi
echo "THIRD-PARTY.md names every library the builds use"
