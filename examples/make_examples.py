#!/usr/bin/env python3
"""Writes the shipped example data sets of Kolvex.

highpressure/: a face-indexed monoclinic crystal in a diamond-anvil cell with a
steel gasket, Mo K-alpha radiation, measured by omega scans about the vertical
axis with the cell axis along the beam at omega = 0. The reflections go to a
SHELX hkl file with direction cosines (input format 2).

small/: a small face-indexed crystal without a diamond-anvil cell, measured on
a four-circle diffractometer in bisecting geometry; the reflections go to an
integration listing with the four angles (input format 1).

Geometry: crystal coordinates on the phi-axis frame of Busing & Levy (1967),
+Y along the beam and +Z up with all circles at zero. UB maps hkl to the
reciprocal-lattice vector in that frame. The intensities are drawn from a
Wilson distribution with a fixed seed, so the files are reproducible.

Standard library only:  python3 examples/make_examples.py [output-directory]
(the files go beside this script unless another directory is named).
"""
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
if len(sys.argv) > 1:
    HERE = os.path.abspath(sys.argv[1])
MO_KALPHA = 0.71073


# --- small vector algebra --------------------------------------------------------

def matvec(m, v):
    return [sum(m[i][j] * v[j] for j in range(3)) for i in range(3)]


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def norm(v):
    return math.sqrt(dot(v, v))


def rotation(axis, degrees):
    """Right-handed rotation about a unit axis."""
    x, y, z = axis
    n = math.sqrt(x * x + y * y + z * z)
    x, y, z = x / n, y / n, z / n
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    t = 1 - c
    return [[t * x * x + c, t * x * y - s * z, t * x * z + s * y],
            [t * x * y + s * z, t * y * y + c, t * y * z - s * x],
            [t * x * z - s * y, t * y * z + s * x, t * z * z + c]]


def b_matrix(a, b, c, alpha, beta, gamma):
    """Busing & Levy B: columns are the reciprocal axes in a Cartesian frame."""
    ca, cb, cg = (math.cos(math.radians(t)) for t in (alpha, beta, gamma))
    sa, sb, sg = (math.sin(math.radians(t)) for t in (alpha, beta, gamma))
    v = a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    astar, bstar, cstar = b * c * sa / v, a * c * sb / v, a * b * sg / v
    cas = (cb * cg - ca) / (sb * sg)
    cbs = (ca * cg - cb) / (sa * sg)
    cgs = (ca * cb - cg) / (sa * sb)
    sgs = math.sqrt(1 - cgs * cgs)
    return [[astar, bstar * cgs, cstar * cbs],
            [0.0, bstar * sgs, -cstar * math.sqrt(1 - cbs * cbs) * ca],
            [0.0, 0.0, 1.0 / c]]


def reciprocal_lengths(ub):
    return [norm([ub[r][i] for r in range(3)]) for i in range(3)]


def direction_cosines(ub, cosp, cosd):
    """SHELX order: incident and diffracted beam on a*, then b*, then c*."""
    lengths = reciprocal_lengths(ub)
    dc = []
    for i in range(3):
        axis = [ub[r][i] for r in range(3)]
        dc += [dot(axis, cosp) / lengths[i], dot(axis, cosd) / lengths[i]]
    return dc


def wilson_intensity(rng, s_over_lambda, scale, b_iso):
    """An intensity drawn from the acentric Wilson distribution with counting noise."""
    mean = scale * math.exp(-2.0 * b_iso * s_over_lambda ** 2)
    true = rng.expovariate(1.0 / mean)
    sigma = math.sqrt(true + 40.0) + 0.02 * true
    return true + rng.gauss(0.0, sigma), sigma


def write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def f8(x):
    return "%8.2f" % x if abs(x) < 9999.995 else "%8.1f" % x


def ub_card_lines(ub):
    return ["UB    %12.8f%12.8f%12.8f" % tuple(ub[r]) for r in range(3)]


# --- high-pressure data set --------------------------------------------------------

HP_CELL = (7.2012, 8.4523, 10.1276, 90.0, 104.83, 90.0)


def high_pressure():
    rng = random.Random(20261214)
    # b* a few degrees off the cell axis, so that the (0 1 0) plate lies on the anvil.
    u = matmul(rotation((0.3, 0.1, 1.0), 23.0), rotation((1.0, 0.0, 0.2), 4.0))
    ub = matmul(u, b_matrix(*HP_CELL))
    lam = MO_KALPHA
    max_omega = 32.0          # the cell's opening on the incident side
    max_psi_d = 40.8          # a few diffracted beams beyond the 40 degree opening
    max_stol = 0.72
    rows = []
    # Three settings of the cell turned about its own axis (chi, along the beam at
    # omega = 0), each scanned in omega; the cell axis stays y of the crystal frame.
    for setting, chi in enumerate((0.0, 60.0, 120.0)):
        turn = rotation((0.0, 1.0, 0.0), chi)
        back = rotation((0.0, 1.0, 0.0), -chi)
        for h in range(-10, 11):
            for k in range(-12, 13):
                for l in range(-14, 15):
                    if h == k == l == 0:
                        continue
                    s = matvec(ub, [h, k, l])
                    d_star = norm(s)
                    if d_star / 2 > max_stol:
                        continue
                    # Laue condition for the beam (sin w, cos w, 0) of the turned frame.
                    st = matvec(turn, s)
                    c = -lam * d_star * d_star / 2
                    r = math.hypot(st[0], st[1])
                    if r < abs(c):
                        continue
                    phase = math.atan2(st[0], st[1])
                    for sign in (1, -1):
                        omega = phase + sign * math.acos(c / r)
                        omega = math.atan2(math.sin(omega), math.cos(omega))
                        if abs(math.degrees(omega)) > max_omega:
                            continue
                        k0 = matvec(back, [math.sin(omega), math.cos(omega), 0.0])
                        cosp = [-x for x in k0]
                        cosd = [k0[i] + lam * s[i] for i in range(3)]
                        psi_d = math.degrees(math.acos(min(1.0, abs(cosd[1]) / norm(cosd))))
                        if psi_d > max_psi_d:
                            continue
                        fsq, sig = wilson_intensity(rng, d_star / 2, 2500.0, 1.2)
                        batch = 2 * setting + (1 if omega < 0 else 2)
                        rows.append((h, k, l, fsq, sig, batch, direction_cosines(ub, cosp, cosd)))
    rows.sort(key=lambda r: (r[5], r[0], r[1], r[2]))
    lines = []
    for h, k, l, fsq, sig, batch, dc in rows:
        # Eight columns with a blank in front, so that the reader finds where the indices end.
        lines.append("%4d%4d%4d" % (h, k, l) + f8(fsq) + f8(sig) + "%4d" % batch + "".join("%8.5f" % x for x in dc))
    lines.append("   0   0   0    0.00    0.00   0")
    write(os.path.join(HERE, "highpressure", "hp.hkl"), lines)

    exp = [
        "TITLE  High-pressure example: monoclinic crystal in a DAC, Mo radiation",
        "# Omega scans of +-32 degrees at three turns of the cell about its axis.",
        "WAVEL  0 %.5f" % lam,
        "CELL   %.4f %.4f %.4f %.3f %.3f %.3f" % HP_CELL,
    ] + ub_card_lines(ub) + [
        "2THETA MIN  3.0 MAX 60.0",
        "KOLVEX MU 1.85",
        "KOLVEX MODEL HKL 3 3 3 0",
        "KOLVEX FACE  1  0  0  38.0",
        "KOLVEX FACE -1  0  0  38.0",
        "KOLVEX FACE  0  0  1  45.0",
        "KOLVEX FACE  0  0 -1  45.0",
        "KOLVEX FACE  1  0  1  40.0",
        "KOLVEX FACE -1  0 -1  40.0",
        "KOLVEX FACE  0  1  0  15.0",
        "KOLVEX FACE  0 -1  0  15.0",
        "KOLVEX NEGINT KEEP",
        "DAC TYPE 1",
        "DAC ANVIL 1.6 0.202 1.6 0.202",
        "DAC OPEN 40",
        "DAC GASKET 85 110 29.5 0.5",
        "DAC MUMEDIA 0.12",
        "DAC CRYSTAL 1 30",
    ]
    write(os.path.join(HERE, "highpressure", "hp.exp"), exp)
    return len(rows)


# --- small four-circle data set -----------------------------------------------------

SMALL_CELL = (5.4310, 6.1020, 7.8870, 90.0, 90.0, 90.0)


def small():
    rng = random.Random(7)
    ub = matmul(rotation((1.0, 2.0, 0.5), 37.0), b_matrix(*SMALL_CELL))
    lam = MO_KALPHA
    lines = []
    nseq = 0

    def measure(h, k, l, intensity, sigma, std, flags):
        s = matvec(ub, [h, k, l])
        d_star = norm(s)
        two_theta = 2 * math.degrees(math.asin(lam * d_star / 2))
        # Bisecting position: the scattering vector along x after phi and chi.
        chi = math.degrees(math.asin(s[2] / d_star))
        phi = math.degrees(math.atan2(s[1], s[0]))
        lines.append("%3d%3d%3d%8.4f%8.4f%8.3f%8.3f%12.3f%8.3f%7d  %s%3d"
                     % (h, k, l, two_theta, 0.0, chi, phi, intensity, sigma, 10 * nseq + std, flags, 0))

    # Two intensity standards, measured again after every 16 reflections.
    standards = {1: ((2, 0, 0), 2400.0), 2: ((0, 2, 1), 650.0)}
    for h in range(0, 4):
        for k in range(-3, 4):
            for l in range(0, 4):
                if h == k == l == 0:
                    continue
                nseq += 1
                if nseq % 17 == 0:
                    number = 1 + (nseq // 17) % 2
                    hkl, level = standards[number]
                    intensity = level * (1 + rng.gauss(0.0, 0.02))
                    measure(*hkl, intensity, math.sqrt(intensity + 40.0), number, "      ")
                    nseq += 1
                s = matvec(ub, [h, k, l])
                intensity, sigma = wilson_intensity(rng, norm(s) / 2, 900.0, 0.8)
                flags = " R    " if nseq == 23 else "      "   # flagged rejected by the integration
                measure(h, k, l, intensity, sigma, 0, flags)
    lines.append("  0  0  0")
    write(os.path.join(HERE, "small", "small.int"), lines)
    exp = [
        "TITLE  Small example: face-indexed orthorhombic crystal, no pressure cell",
        "WAVE   MO",
        "CELL   %.4f %.4f %.4f %.3f %.3f %.3f" % SMALL_CELL,
    ] + ub_card_lines(ub) + [
        "KOLVEX MU 4.2",
        "KOLVEX MODEL HKL 3 3 3 0",
        "KOLVEX FACE  1  0  0  60.0",
        "KOLVEX FACE -1  0  0  60.0",
        "KOLVEX FACE  0  1  0  35.0",
        "KOLVEX FACE  0 -1  0  35.0",
        "KOLVEX FACE  0  0  1  20.0",
        "KOLVEX FACE  0  0 -1  20.0",
        "KOLVEX FACE  1  1  1  70.0",
    ]
    write(os.path.join(HERE, "small", "small.exp"), exp)
    return nseq


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "highpressure"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "small"), exist_ok=True)
    print("high-pressure reflections:", high_pressure())
    print("four-circle reflections:  ", small())
