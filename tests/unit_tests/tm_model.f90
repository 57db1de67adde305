! The model of tm_helpers.sci (N = 3 states, C = 2 controls) as Fortran
! subroutines linked into Scilab, the same as the C routines of tm_model.c,
! and one that sets ierr.  Jacobians are column-major, one row per component
! of f: out(j, i) = d f_j / d x_i.

subroutine tmf_f(n_cmd, n_etat, u, x, k, out, ierr)
  implicit none
  integer :: n_cmd, n_etat, k, ierr
  double precision :: u(n_cmd), x(n_etat), out(n_etat)
  double precision, parameter :: h = 0.1d0
  out(1) = x(1) + h * (x(2) * x(3) + u(1))
  out(2) = x(2) + h * (sin(x(1)) - x(2) + u(2) * x(3))
  out(3) = x(3) + h * (x(1) * u(1) - x(3) * x(3) + 0.05d0 * k)
end subroutine tmf_f

subroutine tmf_f_x(n_cmd, n_etat, u, x, k, out, ierr)
  implicit none
  integer :: n_cmd, n_etat, k, ierr
  double precision :: u(n_cmd), x(n_etat), out(n_etat, n_etat)
  double precision, parameter :: h = 0.1d0
  out(1, :) = [1d0, h * x(3), h * x(2)]
  out(2, :) = [h * cos(x(1)), 1 - h, h * u(2)]
  out(3, :) = [h * u(1), 0d0, 1 - 2 * h * x(3)]
end subroutine tmf_f_x

subroutine tmf_f_u(n_cmd, n_etat, u, x, k, out, ierr)
  implicit none
  integer :: n_cmd, n_etat, k, ierr
  double precision :: u(n_cmd), x(n_etat), out(n_etat, n_cmd)
  double precision, parameter :: h = 0.1d0
  out(1, :) = [h, 0d0]
  out(2, :) = [0d0, h * x(3)]
  out(3, :) = [h * x(1), 0d0]
end subroutine tmf_f_u

subroutine tmf_L(n_cmd, n_etat, u, x, k, out, ierr)
  implicit none
  integer :: n_cmd, n_etat, k, ierr
  double precision :: u(n_cmd), x(n_etat), out(1)
  out(1) = 0.5d0 * (u(1) * u(1) + u(2) * u(2)) + 0.25d0 * (x(1) * x(1) + x(2) * x(2) + x(3) * x(3)) &
           + 0.02d0 * k * x(1)
end subroutine tmf_L

subroutine tmf_L_u(n_cmd, n_etat, u, x, k, out, ierr)
  implicit none
  integer :: n_cmd, n_etat, k, ierr
  double precision :: u(n_cmd), x(n_etat), out(n_cmd)
  out = u
end subroutine tmf_L_u

subroutine tmf_L_x(n_cmd, n_etat, u, x, k, out, ierr)
  implicit none
  integer :: n_cmd, n_etat, k, ierr
  double precision :: u(n_cmd), x(n_etat), out(n_etat)
  out = 0.5d0 * x
  out(1) = out(1) + 0.02d0 * k
end subroutine tmf_L_x

subroutine tmf_phi(n_etat, x, k, out, ierr)
  implicit none
  integer :: n_etat, k, ierr
  double precision :: x(n_etat), out(1)
  out(1) = (x(1) * x(1) * x(1) + x(2) * x(2) * x(2) + x(3) * x(3) * x(3)) / 3 + 0.1d0 * k * x(2)
end subroutine tmf_phi

subroutine tmf_phi_x(n_etat, x, k, out, ierr)
  implicit none
  integer :: n_etat, k, ierr
  double precision :: x(n_etat), out(n_etat)
  out = x * x
  out(2) = out(2) + 0.1d0 * k
end subroutine tmf_phi_x

! Gives up at step 3 with ierr = 7.
subroutine tmf_f_ierr(n_cmd, n_etat, u, x, k, out, ierr)
  implicit none
  integer :: n_cmd, n_etat, k, ierr
  double precision :: u(n_cmd), x(n_etat), out(n_etat)
  call tmf_f(n_cmd, n_etat, u, x, k, out, ierr)
  if (k == 3) ierr = 7
end subroutine tmf_f_ierr
