#!/usr/bin/env bash
# The package guard: every Debian package that the program and the test suite
# really load from must be installed by scripts/deps.sh, that is, lie in the
# dependency closure of its list (or in the base system every Debian has);
# and the program's own processes (vesperon, its web and output hosts, its
# PDF page program, the browser engine and LibreOffice they start) must get by
# with the run set alone (deps.sh --run), which scripts/run.sh installs.
# A package that happens to be on this machine but that nothing in that list
# brings along would be missing on a fresh one, and the program would break
# there (a QML module missing: no Qt Quick component can be made).
#
#   bash scripts/check-packages.sh FOLDER    checks what a suite run recorded
#                                            in FOLDER (scripts/test.sh --ci)
#   bash scripts/check-packages.sh           runs a few tests of the build in
#                                            BUILD_DIR (default: build) that load
#                                            the most, and checks them
#
# What is checked: the memory maps of every process at its exit (shared
# libraries, Qt and GStreamer plugins) and every file opened in a QML import
# folder, as tests/Support/LoadedFiles records them when run-test.sh is given
# VESPERON_LOADED_FILES_DIR and VESPERON_LOADED_FILES_RECORDER. The GStreamer
# plugin scanner is left out: it loads every plugin installed, used or not. So
# are the C library's name-service modules (libnss_*): the machine's own
# /etc/nsswitch.conf chooses them, and a fresh machine without one simply
# does not name it.
set -euo pipefail
cd "$(dirname "$0")/.."

folder=${1:-}
if [ -z "$folder" ]; then
  build_dir=$(realpath "${BUILD_DIR:-build}")
  recorder="$build_dir/tests/Support/libvesperon_loaded_files.so"
  cmake --build "$build_dir" --target vesperon_loaded_files >/dev/null
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  VESPERON_LOADED_FILES_DIR="$folder" VESPERON_LOADED_FILES_RECORDER="$recorder" \
    ctest --test-dir "$build_dir" -j 2 --output-on-failure \
      -R "${CHECK_PACKAGES_TESTS:-QuickComponents|SlideOutputView$|SlideOutputViewOnX11|SeamlessLoop|VesperonProcess|WebPageProcess$|MediaProbe|AudioTagReader|QtAudioBackend}" \
      >"$folder/ctest.log" || { tail -40 "$folder/ctest.log" >&2; echo "check-packages: the tests failed" >&2; exit 1; }
fi

shopt -s nullglob
maps=()
opened=()
for file in "$folder"/*.maps; do
  [[ $(basename "$file") == gst-plugin-scan* ]] || maps+=("$file")
done
for file in "$folder"/*.opened; do
  [[ $(basename "$file") == gst-plugin-scan* ]] || opened+=("$file")
done
if [ ${#maps[@]} -eq 0 ]; then
  echo "check-packages: nothing recorded in $folder" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work" ${build_dir:+"$folder"}' EXIT

# The system's files each process used, with the process that used them.
{
  for file in "${maps[@]}"; do
    process=$(basename "$file" .maps)
    awk -v process="${process%.*}" '$6 ~ /^\// && $7 == "" { print $6 "\t" process }' "$file"
  done
  for file in ${opened[@]+"${opened[@]}"}; do
    process=$(basename "$file" .opened)
    awk -v process="${process%.*}" '{ print $0 "\t" process }' "$file"
  done
} | grep -E '^/(usr|lib|lib64|bin|sbin)/' | grep -vE '/libnss_[^/]*\.so' | sort -u >"$work/used"

# Each file's name as dpkg lists it: the file, where its links lead, and both
# again on the other side of the merged /usr.
cut -f1 "$work/used" | sort -u >"$work/paths"
while IFS= read -r path; do
  real=$(readlink -f "$path" 2>/dev/null || echo "$path")
  for candidate in "$path" "$real"; do
    printf '%s\t%s\n' "$path" "$candidate"
    case $candidate in
      /usr/lib/* | /usr/lib64/* | /usr/bin/* | /usr/sbin/*) printf '%s\t%s\n' "$path" "${candidate#/usr}" ;;
      /lib/* | /lib64/* | /bin/* | /sbin/*) printf '%s\t%s\n' "$path" "/usr$candidate" ;;
    esac
  done
done <"$work/paths" | sort -u >"$work/candidates"

# Which package owns each file.
awk 'FNR == 1 { package = FILENAME; sub(/.*\//, "", package); sub(/\.list$/, "", package); sub(/:.*/, "", package) }
     { print $0 "\t" package }' /var/lib/dpkg/info/*.list >"$work/owners"
awk -F'\t' 'NR == FNR { owner[$1] = $2; next }
            ($2 in owner) && !($1 in found) { found[$1] = owner[$2]; print $1 "\t" owner[$2] }' \
  "$work/owners" "$work/candidates" | sort -u >"$work/owned"

# What a fresh machine would have: the base system (essential and required
# packages) and everything a list of scripts/deps.sh depends on, alternatives
# included (a closure a little too wide rather than a false alarm).
mapfile -t base < <(dpkg-query -W -f='${Package}\t${Essential}\t${Priority}\n' | awk -F'\t' '$2 == "yes" || $3 == "required" { print $1 }')
closure() {
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
    "$@" "${base[@]}" 2>/dev/null |
    sed -E 's/^[ |]*([A-Za-z-]+: )?//; s/^<(.*)>$/\1/; s/:[a-z0-9]+$//' | grep -v '^$' | sort -u
}
mapfile -t listed < <(bash scripts/deps.sh --list)
mapfile -t run_listed < <(bash scripts/deps.sh --list --run)
# Packages a process loads only because they are installed, never because it
# needs them: Qt Multimedia's device monitor loads the device providers of
# every GStreamer plugin on the machine, so with the test set's bad plugins
# installed the program maps them (and, through their Vulkan plugin, the
# Vulkan layer of Mesa's drivers, which apt installs as recommended). The
# program runs without them: scripts/clean-root.sh run proves it on a root
# that has only the run set.
loaded_when_installed=(gstreamer1.0-plugins-bad mesa-vulkan-drivers)
closure "${listed[@]}" "${loaded_when_installed[@]}" >"$work/closure"
closure "${run_listed[@]}" "${loaded_when_installed[@]}" >"$work/run-closure"

# Every used file whose package is outside a closure, with who used it; with
# a process pattern, only the files those processes used.
outside() {
  awk -F'\t' -v processes="${2:-}" '
    NR == FNR { closure[$1] = 1; next }
    FILENAME ~ /owned$/ { if (!($2 in closure)) outside[$1] = $2; next }
    processes != "" && $2 !~ ("^(" processes ")$") { next }
    ($1 in outside) { key = outside[$1]; if (!(key in shown)) { shown[key] = 1; print key "\t" $1 "\t" $2 } }' \
    "$1" "$work/owned" "$work/used" | sort
}
outside "$work/closure" >"$work/outside"
# The shipped program's own processes must get by with what scripts/run.sh
# installs (deps.sh --run), without a single test package.
program='vesperon|vesperon-web|vesperon-output|vesperon-pdf-pages|QtWebEngineProcess|soffice\.bin|oosplash'
outside "$work/run-closure" "$program" >"$work/run-outside"

files=$(cut -f1 "$work/used" | sort -u | wc -l)
packages=$(cut -f2 "$work/owned" | sort -u | wc -l)
processes=$((${#maps[@]}))
failed=0
if [ -s "$work/outside" ]; then
  echo "check-packages: these packages are used but scripts/deps.sh does not install them:" >&2
  while IFS=$'\t' read -r package path process; do
    echo "  $package   (for example $path, loaded by $process)" >&2
  done <"$work/outside"
  failed=1
fi
if [ -s "$work/run-outside" ]; then
  echo "check-packages: the program uses these packages, but scripts/run.sh (deps.sh --run) does not install them:" >&2
  while IFS=$'\t' read -r package path process; do
    echo "  $package   (for example $path, loaded by $process)" >&2
  done <"$work/run-outside"
  failed=1
fi
if [ -z "${build_dir:-}" ] && ! awk -F'\t' '$2 == "vesperon" { found = 1 } END { exit !found }' "$work/used"; then
  echo "check-packages: no run of the program itself was recorded, so its packages were not checked" >&2
  failed=1
fi
[ "$failed" = 0 ] || exit 1
echo "check-packages: $files files of $packages packages used by $processes processes; all installed by scripts/deps.sh, the program's own by deps.sh --run."
