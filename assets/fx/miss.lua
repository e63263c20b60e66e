-- A wrong click that cost time: a red ring closes in on the point clicked
-- and fades, so the player sees where the click landed.

SetTexture("ring")
SetBlendMode(kBlendNormal)

pAge = Allocate(1)
SetNumParticles(1)

pPosition:Init(dLocus)
pScale:Init(0.9)
pColor:Init(Color(0.85, 0.12, 0.1, 1))

pAge:Anim(pAge + fTimeScale(1))
pScale:Anim(fFade(pAge, 0.9, 0.6, 0.35))
pColor:Anim(fAlpha(Color(0.85, 0.12, 0.1, 1), fFade(pAge, 1, 0.6, 0)))
Anim(fExpire(fLess(0.6, pAge)))

local made = false

function Update(seconds)
  if not made then
    CreateParticles(1)
    made = true
  elseif GetParticleCount() == 0 then
    Done()
  end
end
