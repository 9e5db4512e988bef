#!/usr/bin/env python3
"""Writes engine/input/element_tables.cpp: atomic weights and mass attenuation
coefficients (cm^2/g) of H..U for Cr, Fe, Co, Cu, Mo and Ag K-alpha radiation.

Source: xraylib (Schoonjans et al., Spectrochim. Acta B 66 (2011) 776), total
cross-section CS_Total at the K-L3 line energy of each anode, and AtomicWeight.
The weights and rows that the engine has always used for the commonest
elements are kept as they were, so that existing results do not move.

Usage: make_element_tables.py [output.cpp]   (standard output without a name)
Exit status 3 when xraylib is not installed.
"""
import sys

try:
    import xraylib
except ImportError:
    # Debian's python3-xraylib lives beside the system interpreter; another
    # python3 of the same version found first on PATH can still load it.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import xraylib
    except ImportError:
        sys.stderr.write("xraylib is not installed (Debian: python3-xraylib)\n")
        sys.exit(3)

ANODES = [("Cr", 24), ("Fe", 26), ("Co", 27), ("Cu", 29), ("Mo", 42), ("Ag", 47)]
ELEMENTS = 92

# Atomic weights kept as the engine has used them; the radioactive elements
# carry the mass number of a common isotope.
KEPT_WEIGHTS = {
    1: 1.007, 6: 12.01, 7: 14.01, 8: 16.0, 14: 28.09, 26: 55.85, 29: 63.54,
    42: 95.94, 53: 126.9, 56: 137.34, 82: 207.19, 92: 238.03,
    43: 98.0, 61: 147.0, 84: 210.0, 85: 210.0, 86: 222.0, 87: 223.0,
    88: 226.0, 89: 227.0, 91: 231.0,
}

# xraylib 4.0 gives thulium the weight of erbium (167.27); its standard
# atomic weight is 168.93.
CORRECTED_WEIGHTS = {69: 168.93}

# Mass attenuation rows kept as the engine has used them (Cr Fe Co Cu Mo Ag).
KEPT_ROWS = {
    1: [0.412, 0.400, 0.397, 0.391, 0.373, 0.367],
    6: [15.0, 8.99, 7.07, 4.51, 0.576, 0.374],
    8: [37.8, 22.8, 18.0, 11.5, 1.22, 0.685],
    26: [113.0, 71.0, 57.2, 302.0, 37.6, 19.4],
    42: [442.0, 284.0, 230.0, 154.0, 18.8, 72.0],
    92: [766.0, 528.0, 420.0, 288.0, 102.0, 88.6],
}


def significant(x, digits=4):
    """x rounded to `digits` significant figures, as a plain decimal text."""
    text = f"{x:.{digits}g}"
    if "e" in text:
        raise ValueError(f"{x} needs an exponent")
    return text if "." in text else text + ".0"


def weight(z):
    if z in KEPT_WEIGHTS:
        return repr(float(KEPT_WEIGHTS[z]))
    if z in CORRECTED_WEIGHTS:
        return repr(float(CORRECTED_WEIGHTS[z]))
    return repr(round(xraylib.AtomicWeight(z), 3))


def massabs(anode, z):
    if z in KEPT_ROWS:
        return repr(float(KEPT_ROWS[z][anode]))
    energy = xraylib.LineEnergy(ANODES[anode][1], xraylib.KL3_LINE)
    return significant(xraylib.CS_Total(z, energy))


def rows_of(values, per_line=8, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ", ".join(values[i:i + per_line]) + ",")
    return "\n".join(lines)


def table():
    out = []
    out.append("// Atomic weights (g/mol) and mass attenuation coefficients (cm^2/g) of H..U")
    out.append("// for Cr, Fe, Co, Cu, Mo and Ag K-alpha radiation, from xraylib (Schoonjans")
    out.append("// et al. 2011). Written by tools/make_element_tables.py; do not edit by hand.")
    out.append('#include "input/elements.h"')
    out.append("")
    out.append("namespace kolvex {")
    out.append("")
    out.append("const std::array<double, kElements> ATOMICWEIGHT = {")
    out.append(rows_of([weight(z) for z in range(1, ELEMENTS + 1)]))
    out.append("};")
    out.append("")
    out.append("const std::array<std::array<double, kElements>, kAnodes> MASSABS = {{")
    for a, (name, _) in enumerate(ANODES):
        out.append(f"    {{  // {name} K-alpha")
        out.append(rows_of([massabs(a, z) for z in range(1, ELEMENTS + 1)], indent="        "))
        out.append("    },")
    out.append("}};")
    out.append("")
    out.append("}  // namespace kolvex")
    return "\n".join(out) + "\n"


def main():
    text = table()
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w", encoding="ascii") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
