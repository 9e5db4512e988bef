// Gauss-Legendre rules of 1, 2, 4, 8, 16 and 32 points on [-1, 1]: the roots of
// the Legendre polynomial P_n and the weights 2 / ((1 - x^2) P_n'(x)^2), to
// double precision (Abramowitz & Stegun, table 25.4).
#include <array>
#include <cstddef>

#include "model/crystal_model.h"

namespace kolvex {

namespace {

// Positive abscissae of each rule in ascending order, with their weights; the
// rules are symmetric about 0.
struct HalfRule {
    std::array<double, kMaxGrid / 2> abscissa;
    std::array<double, kMaxGrid / 2> weight;
};

constexpr std::array<HalfRule, 5> kHalfRules{{
    // 2 points
    {{0.57735026918962576},
     {1.0}},
    // 4 points
    {{0.33998104358485626, 0.86113631159405258},
     {0.65214515486254614, 0.34785484513745386}},
    // 8 points
    {{0.1834346424956498, 0.52553240991632899, 0.79666647741362674, 0.96028985649753623},
     {0.36268378337836198, 0.31370664587788729, 0.22238103445337447, 0.10122853629037626}},
    // 16 points
    {{0.09501250983763744, 0.28160355077925891, 0.45801677765722739, 0.61787624440264375, 0.75540440835500303, 0.86563120238783174, 0.94457502307323258, 0.98940093499164993},
     {0.1894506104550685, 0.18260341504492359, 0.16915651939500254, 0.14959598881657673, 0.12462897125553387, 0.095158511682492785, 0.062253523938647893, 0.027152459411754095}},
    // 32 points
    {{0.048307665687738316, 0.14447196158279649, 0.23928736225213707, 0.33186860228212765, 0.42135127613063535, 0.50689990893222939, 0.58771575724076233, 0.6630442669302152, 0.73218211874028968, 0.79448379596794241, 0.84936761373256997, 0.89632115576605212, 0.93490607593773969, 0.96476225558750643, 0.98561151154526834, 0.99726386184948156},
     {0.096540088514727801, 0.095638720079274859, 0.093844399080804566, 0.091173878695763885, 0.087652093004403811, 0.083311924226946755, 0.078193895787070306, 0.072345794108848506, 0.065822222776361847, 0.058684093478535547, 0.050998059262376176, 0.042835898022226681, 0.034273862913021433, 0.025392065309262059, 0.016274394730905671, 0.0070186100094700966}},
}};

}  // namespace

void GAUSSIAN(Griddata& g) {
    g.GAUSS = {};
    g.GWEIGHT = {};
    g.GAUSS[0][0] = 0.0;   // one point: the middle of the interval, weight its length
    g.GWEIGHT[0][0] = 2.0;
    for (std::size_t r = 1; r < 6; ++r) {
        const std::size_t n = std::size_t(1) << r, half = n / 2;
        for (std::size_t i = 0; i < half; ++i) {
            g.GAUSS[r][half + i] = kHalfRules[r - 1].abscissa[i];
            g.GWEIGHT[r][half + i] = kHalfRules[r - 1].weight[i];
            g.GAUSS[r][half - 1 - i] = -kHalfRules[r - 1].abscissa[i];
            g.GWEIGHT[r][half - 1 - i] = kHalfRules[r - 1].weight[i];
        }
    }
}

}  // namespace kolvex
