# shellcheck shell=bash
# What the Windows programs and DLLs import, for tools/build-windows.sh (which gathers the DLLs
# lumox.exe needs) and tests/windows/smoke.sh (which checks the folder users get). Sourced; needs
# mingw-w64's objdump and Wine's Windows DLLs (tools/setup-debian.sh --windows).

# Imported DLLs of a PE file, one lower-case name a line.
pe_imports() { x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print tolower($3)}' | sort -u; }

wine_system="$(dirname "$(find /usr/lib -path '*/wine/x86_64-windows/kernel32.dll' -print -quit)")"
# Windows' own DLLs (Wine carries a stand-in for each), the Visual C++ run-time among them.
part_of_windows() { [ -f "$wine_system/$1" ] || [[ "$1" == api-ms-win-* ]]; }
# The Visual C++ run-time: users install it (the readme names it), so only Dawn may need it.
vc_runtime() { [[ "$1" =~ ^(vcruntime140|vcruntime140_1|msvcp140)\.dll$ ]]; }

# check_imports <folder>: prints what every program and DLL in the folder imports, and fails
# (naming the binary and the DLL) when one imports a DLL that is neither in the folder nor part of
# Windows, or the Visual C++ run-time from anything but webgpu_wrapper.dll.
check_imports() {
  local folder="$1" binary name dll ok=0 shipped
  shipped="$(find "$folder" -maxdepth 1 -type f -printf '%f\n' | tr '[:upper:]' '[:lower:]')"
  for binary in "$folder"/*.exe "$folder"/*.dll; do
    name="$(basename "$binary")"
    echo "$name imports: $(pe_imports "$binary" | tr '\n' ' ')"
    for dll in $(pe_imports "$binary"); do
      if grep -qxF "$dll" <<<"$shipped"; then continue; fi
      if vc_runtime "$dll" && [ "$name" != webgpu_wrapper.dll ]; then
        echo "  $name needs $dll: only webgpu_wrapper.dll may need the Visual C++ run-time" >&2
        ok=1
      elif ! part_of_windows "$dll"; then
        echo "  $name needs $dll, which is neither in the folder nor part of Windows" >&2
        ok=1
      fi
    done
  done
  return "$ok"
}
