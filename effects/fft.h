// The program's own radix-2 FFT, shared by the centre canceller and the
// convolution reverb.
#pragma once

// A complex value as two single-precision floats.
struct Complex {
    float re;
    float im;
};

inline Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
inline Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Complex operator*(Complex a, float s) { return {a.re * s, a.im * s}; }
inline Complex Conjugate(Complex a) { return {a.re, -a.im}; }

// Transforms n complex values in place; n must be a power of two. The
// forward transform is unscaled with the kernel e^(-2*pi*i*k*t/n); the
// inverse divides by n, so inverse(forward(x)) gives x back.
void ComputeFft(Complex* data, int n, bool inverse);
