#pragma once

// The arithmetic of the network in forms with identical results: portable scalar code, AVX2
// code, and AVX2 code whose hidden layers use AVX-512 VNNI; the vector forms are compiled for
// their instructions whatever the build's target and used only where the processor has them.
// Every operation is exact integer arithmetic, so the forms agree bit for bit.

#include "support/aligned_vector.h"
#include "support/int_types.h"

namespace zem::nnue {

enum class Kernel : u8 { Scalar, Avx2, Avx512Vnni };

// The fastest kernel this processor runs.
Kernel BestKernel();
bool KernelAvailable(Kernel kernel);

// out[i] = in[i] + sum of added[k][i] - sum of removed[k][i], for i < n, wrapping in 16 bits.
// out may be in.
void UpdateRows(Kernel kernel, i16* out, const i16* in, const i16* const* added, int addedCount,
                const i16* const* removed, int removedCount, int n);
// out[i] = clamp(in[i], 0, 127).
void ClampToBytes(Kernel kernel, const i16* in, u8* out, int n);
// out[j] = clamp((bias[j] + sum over i < n of weights[j * n + i] * in[i]) >> 6, 0, 127) for
// j < rows and inputs at most 127: one hidden layer, exact whatever the bias. The vector kernel
// adds the products of up to `sixteenBitBlocks` blocks of 32 inputs in 16 bits before widening
// them, which SixteenBitBlocks says is exact for these weights.
void HiddenLayer(Kernel kernel, const u8* in, const i8* weights, const i32* bias, u8* out, int n, int rows,
                 int sixteenBitBlocks = 1);
// How many blocks of 32 inputs the vector kernel may sum a row's products over in 16 bits with
// no sum overflowing whatever the inputs (at most 127), from the sizes of the weights. At least
// one, which is exact for any weights.
int SixteenBitBlocks(const i8* weights, int n, int rows);
// A hidden layer's weights, [rows][n] as HiddenLayer reads them, regrouped for
// GroupedHiddenLayer: for each group of four inputs, the four weights of row 0, of row 1, and so
// on. Empty when n is no multiple of four.
CacheAlignedVector<i8> GroupWeightsByInput(const i8* weights, int n, int rows);
// HiddenLayer's result from the regrouped weights: one group of inputs, broadcast, meets the
// weights of many rows at once, and the rows' sums come out in order with no reduction, which
// pays where a layer has few inputs per row.
void GroupedHiddenLayer(Kernel kernel, const u8* in, const i8* groupedWeights, const i32* bias, u8* out, int n,
                        int rows);
// bias + sum over i < n of weights[i] * in[i], without overflow.
i64 OutputLayer(Kernel kernel, const u8* in, const i8* weights, i32 bias, int n);

}  // namespace zem::nnue
