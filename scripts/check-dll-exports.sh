#!/usr/bin/env bash
# Checks the Windows plug-in's headers and tables: a Windows x64 DLL that imports only system DLLs (the
# GCC runtime is linked in) and exports the plain functions under undecorated names and the members of
# the interface class.
set -euo pipefail
dll=${1:?usage: check-dll-exports.sh quorvane.dll}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

headers=$("$objdump" -p "$dll")
problems=()

grep -q 'file format pei-x86-64' <<<"$headers" && grep -qx $'\tDLL' <<<"$headers" ||
  problems+=("is not a Windows x64 DLL")

bash "$(dirname "$0")/check-windows-imports.sh" "$dll" || problems+=("imports more than the system DLLs")

# The export name table: lines like "[   3] CS_Prepare" after the "[Ordinal/Name Pointer] Table" line.
exported=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^\s*$/ s/^\s*\[ *[0-9]*\] //p' <<<"$headers")
required=(
  GetVersion GetPlugin Info CS_PluginName CS_ProtocolFormat CS_Description CS_VersionMjr CS_VersionMnr
  CS_Prepare CS_Process CS_GetSchema CS_Open CS_OpenWithKey CS_ProcessWith CS_GetSchemaWith CS_Close CS_Explain CS_ExplainWith
  _ZN10IProcessorC1Ev _ZN10IProcessorC1ERKS_ _ZN10IProcessorD0Ev _ZN10IProcessorD1Ev
  _ZN10IProcessoraSERKS_ _ZTV10IProcessor
)
for name in "${required[@]}"; do
  grep -qxF "$name" <<<"$exported" || problems+=("does not export $name")
done

if [ ${#problems[@]} -gt 0 ]; then
  for problem in "${problems[@]}"; do echo "$dll: $problem" >&2; done
  exit 1
fi
echo "$dll: a Windows x64 DLL, imports only system DLLs, exports all ${#required[@]} names"
