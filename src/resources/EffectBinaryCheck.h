// The structural check a compiled effect from a document passes before D3DX sees it.
//
// D3DXCreateEffect trusts the offsets, counts, sizes and object ids of an fx_2_0
// binary (Wine's loader reads them without bounds checks, and corrupted bytes crash
// it), and the shader parsers trust the token streams inside. A document is untrusted,
// so its effects are walked here the way the loader reads them, and handed on only
// when every reference stays inside the bytes:
// - the tag 0xFEFF0901 (anything else would be compiled as HLSL text);
// - every offset into the data area, string (NUL-terminated inside its record),
//   typedef (known class and type, sizes 1..4, bounded nesting and array lengths) and
//   value (its whole size inside the data area);
// - the structured area read in sequence: parameters, annotations, techniques and
//   passes with their states (state ids inside the loader's table), blobs and resource
//   records, every record inside the file;
// - object ids below the header's object count, each owned by one value;
// - resource records naming a technique, pass, sampler parameter and state that exist:
//   a parameter name (kind 1) NUL-terminated, or a shader state's bytecode (kind 0);
//   preshader expressions (kind 0 on other states, kind 2) are refused, since nothing
//   can check them;
// - shader bytecode (pass shaders and shader blobs) as ShaderBytecodeCheck.h says;
// - a bounded walk: records may point at one another, so the walk visits at most a few
//   typedefs, values and elements per byte of the file.
// What the check cannot see (the meaning of instructions) is left to D3DX; a structure
// D3DX would reject anyway may pass.
#pragma once

#include <cstddef>
#include <cstdint>

bool IsWellFormedEffect(const uint8_t* data, size_t size);
