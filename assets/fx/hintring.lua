-- Three rings swell one after another from the centre of a hint and fade.

SetTexture("ring")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
SetNumParticles(3)

pPosition:Init(dLocus)
pScale:Init(0.2)
pColor:Init(Color(1, 0.9, 0.55, 0))

pAge:Anim(pAge + fTimeScale(1))
pScale:Anim(fFade(pAge, 0.2, 0.8, 1.6))
pColor:Anim(fAlpha(Color(1, 0.9, 0.55, 1), fFade(pAge, 0.9, 0.8, 0)))
Anim(fExpire(fLess(0.8, pAge)))

local made = 0
local wait = 0

function Update(seconds)
  wait = wait - seconds
  if made < 3 and wait <= 0 then
    CreateParticles(1)
    made = made + 1
    wait = 0.25
  elseif made == 3 and GetParticleCount() == 0 then
    Done()
  end
end
