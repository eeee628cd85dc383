#!/usr/bin/env bash
# scripts/install-deps installs the groups it is asked for and no more: with stand-ins for
# dpkg-query (nothing installed) and apt-get (records what it is asked to install), each set of
# groups must ask for its own packages and none of the others'. Also checks that the preset
# ./run builds configures without any test or benchmark target.
#
#   install_deps_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
rm -rf "$work"; mkdir -p "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/sh
[ "$1" = update ] && exit 0
shift 4 # install -y -qq --no-install-recommends
printf '%s\n' "$@" > "$ASKED"
STUB
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/"*
fail=0
asked() { # groups... -> the packages apt-get is asked for, one a line
  ASKED="$work/asked" PATH="$work/bin:$PATH" "$src/scripts/install-deps" "$@" >/dev/null
  cat "$work/asked"
}
expect() { # label list want|shun packages...
  local label=$1 list=$2 mode=$3; shift 3
  for pkg in "$@"; do
    if grep -qx "$pkg" <<<"$list"; then found=yes; else found=no; fi
    if { [ "$mode" = want ] && [ $found = no ]; } || { [ "$mode" = shun ] && [ $found = yes ]; }; then
      echo "FAIL: $label: $([ $found = yes ] && echo asks for || echo leaves out) $pkg"
      fail=1
    fi
  done
}
run=$(asked run build)
expect "./run (run build)" "$run" want lighttpd sqlite3 fonts-liberation2 cmake qt6-base-dev
expect "./run (run build)" "$run" shun chromium libreoffice-writer-nogui cups libgtest-dev \
  libbenchmark-dev qpdf clang curl
all=$(asked run build test)
expect "./test (run build test)" "$all" want lighttpd cmake chromium libgtest-dev cups qpdf curl
[ "$(asked)" = "$all" ] || { echo "FAIL: no group named is not all three"; fail=1; }
if ASKED="$work/asked" PATH="$work/bin:$PATH" "$src/scripts/install-deps" runn 2>/dev/null; then
  echo "FAIL: an unknown group was accepted"; fail=1
fi

# The preset of ./run: no target of a test or benchmark in its build.
cmake -S "$src" -B "$work/run" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF \
  -DQEL_BENCH=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
preset=$(python3 -c 'import json,sys
for p in json.load(open(sys.argv[1]))["configurePresets"]:
    if p["name"] == "run": print(p["binaryDir"], *sorted(p["cacheVariables"].items()))' \
  "$src/CMakePresets.json")
[ "$preset" = "\${sourceDir}/build/run ('CMAKE_BUILD_TYPE', 'Release') ('QEL_BENCH', 'OFF') ('QEL_TESTS', 'OFF')" ] ||
  { echo "FAIL: the run preset is not a release build without tests and benchmarks: $preset"; fail=1; }
grep -q 'build/run$' "$src/run" || { echo "FAIL: ./run does not serve the run preset's tree"; fail=1; }
targets=$(ninja -C "$work/run" -t targets all | sed -n 's/^\([^:]*\): \(CXX_EXECUTABLE\|CXX_SHARED_LIBRARY\)_LINKER.*/\1/p')
for t in qelweb QelHtml QelPack QelHost libQelViewer.so; do
  grep -q "$t" <<<"$targets" || { echo "FAIL: the run preset does not build $t"; fail=1; }
done
extra=$(grep -vE '(^|/)(qelweb|QelHtml(\.exe)?|QelPack(\.dll)?|QelHost|libQelViewer\.so)$' <<<"$targets" || true)
[ -z "$extra" ] || { echo "FAIL: the run preset links more than the deliverables:"; echo "$extra"; fail=1; }
rm -rf "$work"
[ $fail = 0 ] && echo "install-deps groups and the run preset: ok"
exit $fail
