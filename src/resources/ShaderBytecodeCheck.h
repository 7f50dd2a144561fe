// The check shader bytecode from a document passes before a shader parser sees it.
//
// Parsers read shader tokens up to the end token without knowing the size, each in its
// own way: D3DX looks for its comments token by token (skipping comments), the runtime
// reads instruction by instruction with the operand counts of each opcode. So the
// bytecode is accepted only when both walks reach an end token inside the bytes and
// agree on its place:
// - a vs/ps version token of shader model 1 to 3;
// - every instruction a known opcode of its shader model, whose operands (with the
//   relative-address and predicate tokens) stay inside the bytes and, from shader model
//   2 on, match the instruction's length field; every register operand (and address
//   token) a register type the shader's kind has, at an index inside its register file;
// - every comment inside the bytes, and the constant table D3DX finds ("CTAB") with
//   its entries, type records (a bounded walk: members may share records), strings and
//   default values inside its comment and its registers within their register sets;
// - no preshader ("PRES" comment): an expression program nothing here can check.
#pragma once

#include <cstdint>

bool IsWellFormedShader(const uint8_t* data, uint64_t size);
