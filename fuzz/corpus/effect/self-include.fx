#include "input.fx"
@technique T
@pass P vertex=v fragment=f
@glsl v
void main() {}
@end
@glsl f
void main() {}
@end
@state ZENABLE FALSE
@annotation N 2
@sampler s filter=POINT address=WRAP
